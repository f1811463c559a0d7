#include "own_path.hpp"

#include <cerrno>

namespace vorn {
namespace {

char* make_on_heap(void* owner, std::size_t size) {
    HeapPath& own = *static_cast<HeapPath*>(owner);
    own.bytes.reset(new char[target_capacity(size)]);
    return own.bytes.get();
}

}  // namespace

Error own_path_error(int number) {
    if (number == ENOENT) {
        return SimpleError{NO_PROC_MESSAGE};
    }
    return OsError{number};
}

LinkRoom heap_room(HeapPath& own) {
    return {make_on_heap, &own};
}

}  // namespace vorn
