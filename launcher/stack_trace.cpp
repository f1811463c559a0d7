#include "stack_trace.hpp"

#include <link.h>
#include <unwind.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "decimal.hpp"
#include "own_path.hpp"
#include "road/failure_texts.hpp"
#include "road/launch_road.hpp"
#include "standard_error.hpp"

namespace vorn {
namespace {

constexpr int MAXIMUM_FRAMES = 64;

// Origin describes the loaded object that holds an address: where it starts, its file and its
// build-id note.
struct Origin {
    std::uintptr_t address;
    const char* file = nullptr;
    std::uintptr_t base = 0;
    const unsigned char* build_id = nullptr;
    std::size_t build_id_size = 0;
};

// Finds the GNU build-id among the object's notes, if the linker wrote one.
void find_build_id(const dl_phdr_info& object, Origin& origin) {
    // Every object in the launcher's process is linked with a GNU build-id note first: the
    // loop never runs out of segments, nor meets another note, another name or no build-id.
    for (int i = 0; i < object.dlpi_phnum; ++i) {  // GCOVR_EXCL_BR_LINE
        const ElfW(Phdr)& segment = object.dlpi_phdr[i];
        if (segment.p_type != PT_NOTE) {
            continue;
        }
        const auto* at = reinterpret_cast<const unsigned char*>(object.dlpi_addr + segment.p_vaddr);
        const unsigned char* const end = at + segment.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at, sizeof note);
            const unsigned char* const name = at + sizeof note;
            const unsigned char* const description = name + ((note.n_namesz + 3) & ~3u);
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&  // GCOVR_EXCL_BR_LINE
                std::memcmp(name, "GNU", 4) == 0) {                      // GCOVR_EXCL_BR_LINE
                origin.build_id = description;
                origin.build_id_size = note.n_descsz;
                return;
            }
            at = description + ((note.n_descsz + 3) & ~3u);
        }
    }
}

int find_origin(dl_phdr_info* object, std::size_t, void* data) {
    auto& origin = *static_cast<Origin*>(data);
    for (int i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = object->dlpi_phdr[i];
        const std::uintptr_t start = object->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && origin.address - start < segment.p_memsz) {
            origin.file = object->dlpi_name;
            origin.base = object->dlpi_addr;
            find_build_id(*object, origin);
            return 1;
        }
    }
    return 0;
}

void add_hex(Line& line, const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const char digits[] = {"0123456789abcdef"[bytes[i] >> 4],
                               "0123456789abcdef"[bytes[i] & 15]};
        line.add({digits, 2});
    }
}

void add_hex(Line& line, std::uintptr_t value) {
    char digits[2 * sizeof value];
    std::size_t start = sizeof digits;
    do {
        digits[--start] = "0123456789abcdef"[value % 16];
        value /= 16;
    } while (value != 0);
    line.add("0x");
    line.add({digits + start, sizeof digits - start});
}

// A file name so long that the line would have no room left for the offset keeps its end, the
// part that names the file; the build-id still finds it.
void add_file_name(Line& line, std::string_view file) {
    constexpr std::size_t ROOM = Line::CAPACITY - 128;
    if (file.size() > ROOM) {
        line.add("...");
        file.remove_prefix(file.size() - ROOM);
    }
    line.add(file);
}

// The main program has an empty name among the loaded objects, and its file is the launcher's
// own, whose path the launch read: the trace reads nothing itself, so that it names the file the
// launch located the target by, however long its path.
std::string_view file_of(const Origin& origin, std::string_view own) {
    if (*origin.file != '\0') {
        return origin.file;
    }
    // Before the own path was read whole, or without /proc, the frame names the launcher by its
    // name.
    return own.empty() ? "vorn-cli" : own;
}

struct Walk {
    int depth = 0;
    std::string_view own;
};

_Unwind_Reason_Code write_frame(_Unwind_Context* context, void* data) {
    Walk& walk = *static_cast<Walk*>(data);
    const std::uintptr_t return_address = _Unwind_GetIP(context);
    // The launcher's stack is never MAXIMUM_FRAMES deep.
    if (return_address == 0 || walk.depth == MAXIMUM_FRAMES) {  // GCOVR_EXCL_BR_LINE
        return _URC_END_OF_STACK;
    }
    // One byte back lands inside the call instruction, which addr2line maps to the caller's line.
    Origin origin{return_address - 1};
    dl_iterate_phdr(find_origin, &origin);
    Line line;
    line.add("  #");
    line.add(Decimal(walk.depth++).view());
    line.add(" ");
    // Only a broken stack or generated code has a frame in no loaded object.
    if (origin.file == nullptr) {       // GCOVR_EXCL_BR_LINE
        add_hex(line, origin.address);  // GCOVR_EXCL_LINE
    } else {
        add_file_name(line, file_of(origin, walk.own));
        line.add("+");
        add_hex(line, origin.address - origin.base);
        if (origin.build_id != nullptr) {  // GCOVR_EXCL_BR_LINE: every object has one
            line.add(" build-id ");
            add_hex(line, origin.build_id, origin.build_id_size);
        }
    }
    line.add("\n");
    (void)write_stderr(line.view());
    return _URC_NO_REASON;
}

}  // namespace

bool stack_trace_requested() {
    const char* value = std::getenv("VORN_CLI_BACKTRACE");
    return value != nullptr && std::strcmp(value, "0") != 0;
}

void write_stack_trace() {
    (void)write_stderr(TRACE_START);
    Walk walk{0, own_path_read(road_record)};
    _Unwind_Backtrace(write_frame, &walk);
}

}  // namespace vorn
