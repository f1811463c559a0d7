# What the check that the road needs nothing of the C library (cmake/CheckFreestanding.cmake) reads
# in this architecture's linked road: the file format objdump names, and an access through the
# thread pointer, a segment prefix, %gs: (and %fs:, which is x86-64's), as objdump spells the
# operands.
set(road_object_format "elf32-i386")
set(road_thread_pointer "%gs:|%fs:")
