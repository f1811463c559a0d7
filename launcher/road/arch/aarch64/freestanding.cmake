# What the check that the road needs nothing of the C library (cmake/CheckFreestanding.cmake) reads
# in this architecture's linked road: the file format objdump names, and an access through the
# thread pointer, the system register tpidr_el0 (or tpidrro_el0), as objdump spells the operands.
set(road_object_format "elf64-littleaarch64")
set(road_thread_pointer "tpidr(ro)?_el0")
