// main is the entry point and the end of the launch: it runs the launch road if the early start
// did not, then reports where it stopped, after the last attempts that need the C library.
#include <sys/auxv.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "error.hpp"
#include "failure_report.hpp"
#include "own_path.hpp"
#include "road/coverage.hpp"
#include "road/failure_texts.hpp"
#include "road/launch_road.hpp"
#include "script_fallback.hpp"

extern char** environ;

namespace vorn {
namespace {

[[noreturn]] void report_stop(const RoadRecord& record, char* target, Arguments arguments) {
    // The road never reports "not run" or "too long" here: main runs the road before, and
    // finish_launch reads the long path before.
    switch (record.stopped_at) {  // GCOVR_EXCL_BR_LINE
        case Stop::standard_descriptors:
            flush_coverage_at_end();
            // The abort ends the process before its own line could be counted; the counters were
            // written just before it.
            std::abort();  // GCOVR_EXCL_LINE
        case Stop::own_path:
            report_launch_failure(own_path_error(record.error));
        case Stop::own_path_relative:
            report_launch_failure(SimpleError{RELATIVE_OWN_PATH_MESSAGE});
        case Stop::self_target:
            report_launch_failure(SimpleError{SELF_TARGET_MESSAGE});
        case Stop::exec:
            if (record.error == ENOEXEC) {
                char* spare[2];
                report_launch_failure(
                    run_as_script(target, target_arguments(arguments, target, spare)));
            }
            [[fallthrough]];
        case Stop::hand_over:
            report_launch_failure(OsError{record.error});
        // GCOVR_EXCL_START: this guards against a road that someday stops where it cannot
        case Stop::not_run:
        case Stop::own_path_too_long:
            break;
    }
    fail_internal(ROAD_STOPPED_WRONG);
    // GCOVR_EXCL_STOP
}

// Returns the file name the kernel was given for this exec.
const char* executed_as() {
    return reinterpret_cast<const char*>(getauxval(AT_EXECFN));
}

// A link text too long for the road's buffer, read again on the heap by the same road, from
// where it stopped; never returns. Out of line: merged into finish_launch, the optimiser may make
// the two reports one call, and a stack trace would name the wrong one.
[[noreturn, gnu::noinline]] void launch_from_the_heap(RoadRecord& record, Arguments arguments) {
    const Start start{arguments, environ, executed_as()};
    std::unique_ptr<char[]> own;
    // Every read gets a new room of exactly its size: a text that fills it needs a room twice as
    // large, and the old room's contents are of no use to the next read.
    while (record.stopped_at == Stop::own_path_too_long) {
        const std::size_t capacity = record.next_link_size;
        own.reset(new char[target_capacity(capacity)]);
        read_own_path_and_launch(record, {own.get(), capacity}, start);
    }
    report_stop(record, own.get(), arguments);
}

// Goes on where the road stopped; never returns.
[[noreturn]] void finish_launch(RoadRecord& record, Arguments arguments) {
    if (record.stopped_at != Stop::own_path_too_long) {
        report_stop(record, record.target, arguments);
    }
    launch_from_the_heap(record, arguments);
}

}  // namespace
}  // namespace vorn

int main(int argc, char** argv) {
    const vorn::Arguments arguments{argc, argv};
    vorn::RoadRecord& record = vorn::road_record;
    // Without the early start, and after a secure one, the whole road runs from here. Only the
    // early start runs it before main, and the coverage build has no early start.
    if (record.stopped_at == vorn::Stop::not_run) {  // GCOVR_EXCL_BR_LINE
        vorn::run_road(record, {arguments, environ, vorn::executed_as()});
    }
    vorn::finish_launch(record, arguments);
}
