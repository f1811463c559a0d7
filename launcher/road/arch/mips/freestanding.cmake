# What the check that the road needs nothing of the C library (cmake/CheckFreestanding.cmake) reads
# in this architecture's linked road: the file format objdump names, and an access through the
# thread pointer, rdhwr of hardware register 29, as objdump spells the operands.
set(road_object_format "elf32-(trad)?(little|big)mips")
set(road_thread_pointer "^rdhwr\t[^,]+,\\$29")
