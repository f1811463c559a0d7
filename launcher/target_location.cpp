#include "target_location.hpp"

#include <unistd.h>

#include <cerrno>

namespace vorn {
namespace {

// How replace_file_name changes a path: keep its first `kept` bytes, add a "/" if `separator`,
// then the name.
struct Replacement {
    std::size_t kept;
    bool separator;
};

// The bytes from `start` up to `end`. Unlike substr, which checks its position and so drags the
// whole exception machinery of the C++ library into the binary, it trusts its caller.
std::string_view slice(std::string_view path, std::size_t start, std::size_t end) {
    return {path.data() + start, end - start};
}

// The root ("/" at the start) or the leading dot ("." alone or before a "/"): never removed.
std::size_t anchor_length(std::string_view path) {
    if (path.starts_with('/') || path == "." || path.starts_with("./")) {
        return 1;
    }
    return 0;
}

// Where the piece that ends at `end` begins, and the separator before it (npos when the piece
// is the first of the body).
struct Piece {
    std::size_t start;
    std::size_t separator;
};

Piece piece_before(std::string_view path, std::size_t anchor, std::size_t end) {
    const std::string_view body = slice(path, anchor, end);
    const std::size_t slash = body.rfind('/');
    if (slash == std::string_view::npos) {
        return {anchor, std::string_view::npos};
    }
    return {anchor + slash + 1, anchor + slash};
}

bool is_empty_or_dot(std::string_view piece) {
    return piece.empty() || piece == ".";
}

// The length the path keeps before the name is added: everything before its final component,
// without the separators and "." pieces that trail it. A path whose final component is ".."
// or that has none keeps everything.
std::size_t kept_length(std::string_view path) {
    const std::size_t anchor = anchor_length(path);
    std::size_t end = path.size();
    for (;;) {
        const Piece piece = piece_before(path, anchor, end);
        const std::string_view text = slice(path, piece.start, end);
        if (is_empty_or_dot(text)) {
            if (piece.separator == std::string_view::npos) {
                return path.size();
            }
            end = piece.separator;
            continue;
        }
        if (text == "..") {
            return path.size();
        }
        end = piece.separator == std::string_view::npos ? anchor : piece.separator;
        break;
    }
    while (end > anchor) {
        const Piece piece = piece_before(path, anchor, end);
        if (!is_empty_or_dot(slice(path, piece.start, end))) {
            break;
        }
        end = piece.separator == std::string_view::npos ? anchor : piece.separator;
    }
    return end;
}

Replacement plan_replacement(std::string_view path, std::string_view name) {
    if (name.starts_with('/')) {
        return {0, false};
    }
    const std::size_t kept = kept_length(path);
    return {kept, kept > 0 && path[kept - 1] != '/'};
}

void apply(Path& path, Replacement replacement, std::string_view name) {
    path.truncate(replacement.kept);
    if (replacement.separator) {
        path.append("/");
    }
    path.append(name);
}

bool changes_nothing(std::string_view path, Replacement replacement, std::string_view name) {
    std::string_view rest = slice(path, replacement.kept, path.size());
    if (replacement.separator) {
        if (!rest.starts_with('/')) {
            return false;
        }
        rest.remove_prefix(1);
    }
    return rest == name;
}

}  // namespace

void replace_file_name(Path& path, std::string_view name) {
    apply(path, plan_replacement(path.view(), name), name);
}

Failure read_own_path(Path& own) {
    for (std::size_t size = INITIAL_LINK_BUFFER_SIZE;; size *= 2) {
        const ssize_t count = readlink(LINK_PATH, own.discard_and_reserve(size), size);
        if (count < 0) {
            own.fill(0);
            if (errno == ENOENT) {
                return SimpleError{NO_PROC_MESSAGE};
            }
            return OsError{errno};
        }
        // A text that fills the buffer may have been cut: read it again into a larger one.
        if (static_cast<std::size_t>(count) < size) {
            own.fill(static_cast<std::size_t>(count));
            return std::nullopt;
        }
    }
}

Failure locate_target(Path& target) {
    if (Failure failure = read_own_path(target)) {
        return failure;
    }
    const Replacement replacement = plan_replacement(target.view(), TARGET_NAME);
    if (changes_nothing(target.view(), replacement, TARGET_NAME)) {
        return SimpleError{SELF_TARGET_MESSAGE};
    }
    apply(target, replacement, TARGET_NAME);
    return std::nullopt;
}

}  // namespace vorn
