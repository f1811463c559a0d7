# What the check that the road needs nothing of the C library (cmake/CheckFreestanding.cmake) reads
# in this architecture's linked road: the file format objdump names, and an access through the
# thread pointer, coprocessor 15's TPIDRURW or TPIDRURO (c13, c0, 2 or 3), as objdump spells the
# operands.
set(road_object_format "elf32-(little|big)arm")
set(road_thread_pointer "cr13, cr0, \\{[23]\\}")
