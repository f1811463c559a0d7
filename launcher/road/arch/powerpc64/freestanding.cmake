# What the check that the road needs nothing of the C library (cmake/CheckFreestanding.cmake) reads
# in this architecture's linked road: the file format objdump names, and an access through the
# thread pointer, register r13, as objdump spells the operands.
set(road_object_format "elf64-powerpc")
set(road_thread_pointer "[\t,(]r13([,)]|$)")
