# What the check that the road needs nothing of the C library (cmake/CheckFreestanding.cmake) reads
# in this architecture's linked road: the file format objdump names, and an access through the
# thread pointer, a segment prefix, %fs: (and %gs:, which is i386's), as objdump spells the
# operands.
set(road_object_format "elf64-x86-64")
set(road_thread_pointer "%fs:|%gs:")
