#include "own_path.hpp"

#include <cerrno>

#include "road/failure_texts.hpp"

namespace vorn {

Error own_path_error(int number) {
    if (number == ENOENT) {
        return SimpleError{NO_PROC_MESSAGE};
    }
    return OsError{number};
}

std::string_view own_path_read(RoadRecord& record) {
    if (record.own.bytes == nullptr) {
        return {};
    }
    put_back(record.own);
    return {record.own.bytes, record.own.size};
}

}  // namespace vorn
