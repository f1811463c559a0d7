#include "stack_trace_frames.hpp"

#include <sstream>
#include <utility>

#include "harness.hpp"

namespace vorn::testing {
namespace {

// From the trace to main, each function and the line in it that calls the next. A frame is
// printed one byte before its return address, inside the call: the return address itself would
// name the line after the call, or for a call that ends a function, the function after it. The
// compiler may inline some and turn the last call of one into a jump, so a frame or a place may
// be missing, never out of order. A place is matched by the function its line calls: calls of
// one function that never returns may be merged into one instruction, whose line is any of
// theirs (report_stop's on MIPS and RISC-V).
const std::vector<std::pair<std::string, std::string>> CALLS = {
    {"write_stack_trace", "_Unwind_Backtrace(write_frame, &walk);"},
    {"say_with_trace", "write_stack_trace();"},
    {"fail_internal", "say_with_trace(line);"},
    {"report_launch_failure", "fail_internal(PRINTING_FAILED, failure);"},
    {"report_stop", "report_launch_failure(OsError{record.error});"},
    {"finish_launch", "report_stop(record, record.target, arguments);"},
    {"main", "vorn::finish_launch(record, arguments);"},
};

// One place of a frame as addr2line -i names it: a frame of a call that was inlined has several,
// the innermost first.
struct Place {
    std::string function;
    std::string file;
    unsigned line = 0;
};

// The offsets of the frame lines "  #N FILE+0xOFFSET ..." whose FILE is `launcher`.
std::vector<std::string> offsets_in(const std::string& launcher,
                                    const std::string& standard_error) {
    std::vector<std::string> offsets;
    const std::string in_launcher = " " + launcher + "+0x";
    std::istringstream lines(standard_error);
    for (std::string line; std::getline(lines, line);) {
        if (const std::size_t at = line.find(in_launcher); at != std::string::npos) {
            const std::size_t offset = at + in_launcher.size() - 2;
            offsets.push_back(line.substr(offset, line.find(' ', offset) - offset));
        }
    }
    return offsets;
}

// The places of each offset in `file`, as `addr2line -a -f -C -i` gives them.
std::vector<std::vector<Place>> places_of(const std::string& addr2line, const std::string& file,
                                          const std::vector<std::string>& offsets) {
    std::string command = shell_word(addr2line) + " -a -f -C -i -e " + shell_word(file);
    for (const std::string& offset : offsets) {
        command += " " + offset;
    }
    std::istringstream lines(output_of(command));
    std::vector<std::vector<Place>> frames;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("0x")) {
            frames.emplace_back();
            continue;
        }
        Place place;
        place.function = line;
        std::string location;
        std::getline(lines, location);
        location = location.substr(0, location.find(' '));  // " (discriminator N)"
        const std::size_t colon = location.rfind(':');
        place.file = location.substr(0, colon);
        const std::string number = location.substr(colon + 1);
        place.line = number.find_first_not_of("0123456789") == std::string::npos && !number.empty()
                         ? static_cast<unsigned>(std::stoul(number))
                         : 0;
        if (!frames.empty()) {
            frames.back().push_back(place);
        }
    }
    return frames;
}

std::string trimmed(const std::string& text) {
    const std::size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? "" : text.substr(start);
}

// The function that a line of source calls first: what precedes its first parenthesis.
std::string callee_of(const std::string& line) {
    const std::size_t open = line.find('(');
    return open == std::string::npos ? "" : line.substr(0, open);
}

}  // namespace

FramesResolved resolve_frames(const std::string& addr2line, const std::string& launcher,
                              const std::string& standard_error) {
    FramesResolved resolved;
    const auto is_call = [](const Place& place, std::size_t at) {
        const std::string callee = callee_of(trimmed(source_line(place.file, place.line)));
        return !callee.empty() && callee == callee_of(CALLS[at].second);
    };
    std::size_t next = 0;  // the first entry of CALLS the next place may match
    // Whether a place before the first match had no line, and so could have been the trace.
    bool unlined_before = false;
    for (const std::vector<Place>& frame :
         places_of(addr2line, launcher, offsets_in(launcher, standard_error))) {
        if (resolved.reached_main) {
            break;  // the C library's start, which called main
        }
        if (frame.empty()) {
            resolved.fault = "a frame that addr2line names nothing for";
            return resolved;
        }
        bool on_the_way = false;
        for (std::size_t i = 0; i < frame.size(); ++i) {
            const Place& place = frame[i];
            if (place.line == 0) {
                // clang may give an optimised call no line of its own: no evidence
                unlined_before = unlined_before || next == 0;
                continue;
            }
            const std::string where = place.file + ":" + std::to_string(place.line) + " in " +
                                      place.function + ": \"" +
                                      trimmed(source_line(place.file, place.line)) + "\"";
            std::size_t at = next;
            while (at < CALLS.size() && !is_call(place, at)) {
                ++at;
            }
            if (at == CALLS.size()) {
                resolved.fault = "a frame that is no call on the way: " + where;
                return resolved;
            }
            if (next == 0 && at != 0 && !unlined_before) {
                resolved.fault = "the innermost frame is not the trace: " + where;
                return resolved;
            }
            // The function that holds the call; addr2line names inlined ones less reliably. The
            // assembler's local labels (".L5", which i386's position-independent code keeps)
            // are left out of the launcher's symbols, so none stands in for a function.
            if (i + 1 == frame.size() &&
                place.function.find(CALLS[at].first) == std::string::npos) {
                resolved.fault =
                    "a call in another function than " + CALLS[at].first + ": " + where;
                return resolved;
            }
            on_the_way = true;
            next = at + 1;
            resolved.reached_main = next == CALLS.size();
        }
        resolved.on_the_way += on_the_way;
    }
    return resolved;
}

}  // namespace vorn::testing
