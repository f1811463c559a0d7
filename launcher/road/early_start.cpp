// The launcher's own ELF entry point: it runs the launch road before the C library starts, so
// that a successful launch costs the road's five system calls and nothing else. When the road
// stops, or the start is setuid or setgid, the C library's own entry point (`_start`, on MIPS
// `__start`) takes over with the stack and the registers it reads exactly as the kernel left
// them, and main goes on from the road's record. Everything here runs before a
// position-independent launcher has relocated itself, and before the thread pointer is set:
// nothing of it may need either.
#include <elf.h>

#include "road/clobber.hpp"
#include "road/launch_road.hpp"

namespace vorn {
namespace {

struct StartState {
    Start start;
    bool secure = false;  // AT_SECURE: setuid, setgid or capabilities
};

// Reads the kernel's layout at the entry point: the argument count, the argument vector and its
// null, the environment and its null, then the auxiliary vector of type and value pairs.
StartState read_start(long* stack) {
    StartState state;
    Arguments& arguments = state.start.arguments;
    arguments = {static_cast<int>(stack[0]), reinterpret_cast<char**>(stack + 1)};
    char** const environment = arguments.vector + arguments.count + 1;
    state.start.environment = environment;
    char** end = environment;
    while (*end != nullptr) {
        ++end;
    }
    for (auto* entry = reinterpret_cast<unsigned long*>(end + 1); entry[0] != AT_NULL; entry += 2) {
        if (entry[0] == AT_EXECFN) {
            state.start.executed_as = reinterpret_cast<const char*>(entry[1]);
        } else if (entry[0] == AT_SECURE) {
            state.secure = entry[1] != 0;
        }
    }
    return state;
}

}  // namespace
}  // namespace vorn

// Called by the entry stub with the kernel's stack pointer; returns only when the C library's
// start is to run. The stub's call is in assembly, which the compiler does not read: `used`
// keeps the function from being dropped as unreferenced.
extern "C" [[gnu::used]] void vorn_early_start(long* stack) {
    [[maybe_unused]] const vorn::ClobberOnReturn clobber;
    const vorn::StartState state = vorn::read_start(stack);
    // A secure start gets the C library's secure-mode start-up before anything of the launcher.
    if (state.secure) {
        return;
    }
    vorn::run_road(vorn::road_record, state.start);
}

// The stub of this architecture calls vorn_early_start and then enters `_start`.
#include "road/entry.hpp"
