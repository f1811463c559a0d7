#include "road/target_location.hpp"

namespace vorn {
namespace {

// Returns the length of the root ("/" at the start) or of the leading dot ("." alone or before
// a "/"), which are never removed.
std::size_t anchor_length(const char* path, std::size_t size) {
    if (size > 0 && path[0] == '/') {
        return 1;
    }
    if (size > 0 && path[0] == '.' && (size == 1 || path[1] == '/')) {
        return 1;
    }
    return 0;
}

// Returns where the piece that ends at `end` begins. A piece that begins at the anchor is the first
// of the body and has no separator before it; any other has one just before its start.
std::size_t piece_start(const char* path, std::size_t anchor, std::size_t end) {
    std::size_t start = end;
    while (start > anchor && path[start - 1] != '/') {
        --start;
    }
    return start;
}

bool is_empty_or_dot(const char* path, std::size_t start, std::size_t end) {
    return end == start || (end - start == 1 && path[start] == '.');
}

bool is_dot_dot(const char* path, std::size_t start, std::size_t end) {
    return end - start == 2 && path[start] == '.' && path[start + 1] == '.';
}

// Returns where the path ends once the piece starting at `start` goes, with its separator.
std::size_t before_piece(std::size_t anchor, std::size_t start) {
    return start == anchor ? anchor : start - 1;
}

// Returns the length the path keeps before the name is added: everything before its final
// component, without the separators and "." pieces that trail it.
std::size_t kept_length(const char* path, std::size_t size) {
    const std::size_t anchor = anchor_length(path, size);
    std::size_t end = size;
    for (;;) {
        const std::size_t start = piece_start(path, anchor, end);
        if (is_empty_or_dot(path, start, end)) {
            if (start == anchor) {
                return size;
            }
            end = start - 1;
            continue;
        }
        if (is_dot_dot(path, start, end)) {
            return size;
        }
        end = before_piece(anchor, start);
        break;
    }
    while (end > anchor) {
        const std::size_t start = piece_start(path, anchor, end);
        if (!is_empty_or_dot(path, start, end)) {
            break;
        }
        end = before_piece(anchor, start);
    }
    return end;
}

}  // namespace

Replacement plan_replacement(const char* path, std::size_t size) {
    const std::size_t kept = kept_length(path, size);
    return {kept, kept > 0 && path[kept - 1] != '/'};
}

bool names_itself(const char* path, std::size_t size, Replacement replacement) {
    std::size_t at = replacement.kept;
    if (replacement.separator) {
        // plan_replacement asks for a separator only where the next byte is "/".
        if (at == size || path[at] != '/') {  // GCOVR_EXCL_BR_LINE
            return false;
        }
        ++at;
    }
    if (size - at != TARGET_NAME_SIZE) {
        return false;
    }
    for (std::size_t i = 0; i < TARGET_NAME_SIZE; ++i) {
        if (path[at + i] != TARGET_NAME[i]) {
            return false;
        }
    }
    return true;
}

void put_back(const OwnPath& own) {
    for (std::size_t i = 0; i < OVERWRITTEN_SIZE && own.overwritten_at + i < own.size; ++i) {
        own.bytes[own.overwritten_at + i] = own.overwritten[i];
    }
}

bool same_bytes(const char* first, const char* second) {
    for (;; ++first, ++second) {
        if (*first != *second) {
            return false;
        }
        if (*first == '\0') {
            return true;
        }
    }
}

}  // namespace vorn
