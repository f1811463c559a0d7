// Every allocation of the program, the C++ library's own included, comes through here, so that
// memory which cannot be had always ends in the one report instead of an exception that nobody
// catches.
#include <cstdlib>
#include <new>

#include "failure_report.hpp"

namespace {

// Returns storage that is never null: a failed malloc goes to the report instead of back to the
// caller, so the operators below need no check of their own.
void* allocate(std::size_t size) {
    // malloc(0) may return null, which would read as exhausted memory; asking for one byte gives a
    // zero-sized new a distinct pointer that can be freed.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    // Nothing is returned after this call, so it must not come back. It gets the size as
    // requested, 0 and not 1 for an empty request.
    vorn::report_out_of_memory(size);
}

void* allocate(std::size_t size, std::align_val_t alignment) {
    void* memory = nullptr;
    // The result is an error code, with 0 for success. The alignment must be a power of two and a
    // multiple of sizeof(void*), as with the 64 of an alignas(64) type.
    if (posix_memalign(&memory, static_cast<std::size_t>(alignment), size == 0 ? 1 : size) == 0) {
        return memory;
    }
    vorn::report_out_of_memory(size);
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
// The nothrow forms end in the report too, so a caller's test for null never sees a failure.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, alignment);
}

// free takes memory from malloc and posix_memalign alike and ignores null, so every delete form
// shares this body.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
// The size is not needed: the heap knows the extent of its own blocks.
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
