# What the check that the road needs nothing of the C library (cmake/CheckFreestanding.cmake) reads
# in this architecture's linked road: the file format objdump names, and an access through the
# thread pointer, the access registers a0 and a1, as objdump spells the operands.
set(road_object_format "elf64-s390")
set(road_thread_pointer "%a[01]([, ]|$)")
