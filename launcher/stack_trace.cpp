#include "stack_trace.hpp"

#include <link.h>
#include <unistd.h>
#include <unwind.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "failure_report.hpp"

namespace vorn {
namespace {

constexpr int MAXIMUM_FRAMES = 64;

// The loaded object that holds an address, and where that object starts.
struct Origin {
    std::uintptr_t address;
    const char* file = nullptr;
    std::uintptr_t base = 0;
};

int find_origin(dl_phdr_info* object, std::size_t, void* data) {
    auto& origin = *static_cast<Origin*>(data);
    for (int i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = object->dlpi_phdr[i];
        const std::uintptr_t start = object->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && origin.address - start < segment.p_memsz) {
            origin.file = object->dlpi_name;
            origin.base = object->dlpi_addr;
            return 1;
        }
    }
    return 0;
}

void write_hex(std::uintptr_t value) {
    char digits[2 * sizeof value];
    std::size_t start = sizeof digits;
    do {
        digits[--start] = "0123456789abcdef"[value % 16];
        value /= 16;
    } while (value != 0);
    (void)write_stderr("0x");
    (void)write_stderr({digits + start, sizeof digits - start});
}

_Unwind_Reason_Code write_frame(_Unwind_Context* context, void* data) {
    int& depth = *static_cast<int*>(data);
    const std::uintptr_t return_address = _Unwind_GetIP(context);
    if (return_address == 0 || depth == MAXIMUM_FRAMES) {
        return _URC_END_OF_STACK;
    }
    // One byte back lands inside the call instruction, which addr2line maps to the caller's line.
    Origin origin{return_address - 1};
    dl_iterate_phdr(find_origin, &origin);
    (void)write_stderr("  #");
    (void)write_stderr(Decimal(depth++).view());
    (void)write_stderr(" ");
    if (origin.file == nullptr) {
        write_hex(origin.address);
    } else {
        // The main program has an empty name among the loaded objects.
        (void)write_stderr(*origin.file != '\0' ? origin.file : "vorn-cli");
        (void)write_stderr("+");
        write_hex(origin.address - origin.base);
    }
    (void)write_stderr("\n");
    return _URC_NO_REASON;
}

}  // namespace

bool stack_trace_requested() {
    const char* value = std::getenv("VORN_CLI_BACKTRACE");
    return value != nullptr && std::strcmp(value, "0") != 0;
}

void write_stack_trace() {
    (void)write_stderr("stack trace:\n");
    int depth = 0;
    _Unwind_Backtrace(write_frame, &depth);
}

}  // namespace vorn
