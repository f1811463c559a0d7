// The system calls of a successful launch, in the order the road makes them: the one poll of the
// standard descriptors, SIGPIPE ignored, the own path read, SIGPIPE set back to its default, and
// the target's execve. The tests that count a launch's calls, natively and under qemu, read
// them here.
#pragma once

#include <sys/syscall.h>

#include <string>
#include <vector>

namespace vorn::testing {

// Each call by the name of the older of the kernel's two calls for the same job, where it has
// two: poll for ppoll, readlink for readlinkat.
inline const std::vector<std::string> ROAD_CALLS = {"poll", "rt_sigaction", "readlink",
                                                    "rt_sigaction", "execve"};

// `call` by the name this kernel gives it: where it has no poll or readlink (aarch64), the C
// library and the road call ppoll and readlinkat.
inline std::string named_here(const std::string& call) {
#ifndef SYS_poll
    if (call == "poll") {
        return "ppoll";
    }
#endif
#ifndef SYS_readlink
    if (call == "readlink") {
        return "readlinkat";
    }
#endif
    return call;
}

// ROAD_CALLS by the names this kernel gives them, as strace prints them natively.
inline std::vector<std::string> road_calls_here() {
    std::vector<std::string> calls;
    for (const std::string& call : ROAD_CALLS) {
        calls.push_back(named_here(call));
    }
    return calls;
}

}  // namespace vorn::testing
