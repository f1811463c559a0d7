#include "failure_report.hpp"

#include <cstdlib>

#include "decimal.hpp"
#include "error_text.hpp"
#include "exit_status.hpp"
#include "road/coverage.hpp"
#include "road/failure_texts.hpp"
#include "road/target_name.hpp"
#include "stack_trace.hpp"
#include "standard_error.hpp"

namespace vorn {
namespace {

// The diagnostics of last resort have nowhere left to report their own failure, so a refused
// write ends them, stack trace and all. The closing line tells how to ask for a trace,
// which is pointless when one was asked for and follows.
void say_with_trace(Line& line) {
    const bool traced = stack_trace_requested();
    if (!traced) {
        line.add(CLOSING_LINE);
    }
    if (!write_stderr(line.view()) && traced) {
        write_stack_trace();
    }
}

}  // namespace

void report_launch_failure(Error error) {
    Line line;
    line.add(FAILURE_LINE_START);
    line.add(TARGET_NAME);
    line.add(REASON_SEPARATOR);
    // error_text into a Line fails only without a description, which glibc always has.
    if (error_text(error, line)) {        // GCOVR_EXCL_BR_LINE
        fail_internal(STRERROR_FAILURE);  // GCOVR_EXCL_LINE
    }
    line.add("\n");
    if (Failure failure = write_stderr(line.view())) {
        fail_internal(PRINTING_FAILED, failure);
    }
    flush_coverage_at_end();
    std::exit(EXIT_LAUNCH_FAILED);
}

void fail_internal(std::string_view message, Failure cause, SourcePlace where) {
    Line line;
    line.add(INTERNAL_FAILURE_START);
    line.add(where.file);
    line.add(":");
    line.add(Decimal(where.line).view());
    line.add("\n");
    line.add(message);
    if (cause) {
        error_text(*cause, line);
    }
    line.add("\n");
    say_with_trace(line);
    flush_coverage_at_end();
    std::exit(EXIT_INTERNAL_FAILURE);
}

void report_out_of_memory(std::size_t size) {
    Line line;
    line.add(MEMORY_FAILURE_START);
    line.add(Decimal(size).view());
    line.add(MEMORY_FAILURE_END);
    say_with_trace(line);
    flush_coverage_at_end();
    // The abort ends the process before its own line could be counted; the counters were written
    // just before it.
    std::abort();  // GCOVR_EXCL_LINE
}

}  // namespace vorn
