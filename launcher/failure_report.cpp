#include "failure_report.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "exit_status.hpp"
#include "stack_trace.hpp"
#include "target_location.hpp"

// The XSI strerror_r, which fills the caller's buffer. The C++ compiler always asks for the GNU
// interface, whose strerror_r may return a static string instead, so the XSI one is declared
// here under the name the C library exports it by.
extern "C" int __xpg_strerror_r(int number, char* buffer, std::size_t size);

namespace vorn {
namespace {

constexpr std::string_view CLOSING_LINE =
    "note: run with VORN_CLI_BACKTRACE=1 in the environment to print a stack trace\n";

Failure write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(STDERR_FILENO, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written == 0) {
            return SimpleError{"failed to write whole buffer"};
        } else if (errno != EINTR) {
            return OsError{errno};
        }
    }
    return std::nullopt;
}

// For diagnostics of last resort: there is nowhere left to report their own failure.
Failure say(std::string_view bytes) {
    (void)write_stderr(bytes);
    return std::nullopt;
}

void say_closing_line() {
    say(CLOSING_LINE);
    if (stack_trace_requested()) {
        write_stack_trace();
    }
}

[[noreturn]] void fail_printing(const Error& error, SourcePlace where = SourcePlace::here()) {
    fail_internal("failed printing to stderr: ", error, where);
}

struct Sequence {
    std::size_t length;  // 0 for a byte that starts no sequence
    unsigned char second_min = 0x80;
    unsigned char second_max = 0xBF;
};

// The well-formed sequences by their lead byte. The narrower ranges of the second byte rule out
// overlong forms, surrogates and code points above U+10FFFF.
struct Lead {
    unsigned char first, last;
    Sequence sequence;
};
constexpr Lead LEADS[] = {
    {0x00, 0x7F, {1}},
    {0xC2, 0xDF, {2}},
    {0xE0, 0xE0, {3, 0xA0, 0xBF}},
    {0xE1, 0xEC, {3}},
    {0xED, 0xED, {3, 0x80, 0x9F}},
    {0xEE, 0xEF, {3}},
    {0xF0, 0xF0, {4, 0x90, 0xBF}},
    {0xF1, 0xF3, {4}},
    {0xF4, 0xF4, {4, 0x80, 0x8F}},
};

Sequence sequence_led_by(unsigned char lead) {
    for (const Lead& range : LEADS) {
        if (lead >= range.first && lead <= range.last) {
            return range.sequence;
        }
    }
    return {0};
}

}  // namespace

Failure write_stderr(std::string_view bytes) {
    Failure failure = write_all(bytes);
    if (failure == Failure{OsError{EBADF}}) {
        return std::nullopt;
    }
    return failure;
}

void report_launch_failure(Error error) {
    for (std::string_view piece : {FAILURE_LINE_START, TARGET_NAME, std::string_view(": ")}) {
        if (Failure failure = write_stderr(piece)) {
            fail_printing(*failure);
        }
    }
    if (Failure failure = error_text(error, write_stderr)) {
        fail_printing(*failure);
    }
    if (Failure failure = write_stderr("\n")) {
        fail_printing(*failure);
    }
    std::exit(EXIT_LAUNCH_FAILED);
}

void fail_internal(std::string_view message, Failure cause, SourcePlace where) {
    // The leading line feed puts the diagnostic on a line of its own even after a failure line
    // that stopped half way.
    say("\nvorn-cli: internal failure in thread 'main' at ");
    say(where.file);
    say(":");
    say(Decimal(where.line).view());
    say("\n");
    say(message);
    if (cause) {
        error_text(*cause, say);
    }
    say("\n");
    say_closing_line();
    std::exit(EXIT_INTERNAL_FAILURE);
}

void report_out_of_memory(std::size_t size) {
    say("memory allocation of ");
    say(Decimal(size).view());
    say(" bytes failed\n");
    say_closing_line();
    std::abort();
}

void Decimal::render(std::uint64_t magnitude, bool negative) {
    do {
        digits_[--start_] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) {
        digits_[--start_] = '-';
    }
}

std::string_view description_bytes(const char (&buffer)[ERROR_DESCRIPTION_CAPACITY]) {
    return {buffer, strnlen(buffer, ERROR_DESCRIPTION_CAPACITY - 1)};
}

std::size_t convert_utf8_lossy(std::string_view bytes, char* out) {
    constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
    char* const start = out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const Sequence sequence = sequence_led_by(static_cast<unsigned char>(bytes[at]));
        std::size_t valid = 1;
        if (sequence.length > 1) {
            for (; valid < sequence.length && at + valid < bytes.size(); ++valid) {
                const auto byte = static_cast<unsigned char>(bytes[at + valid]);
                const unsigned char min = valid == 1 ? sequence.second_min : 0x80;
                const unsigned char max = valid == 1 ? sequence.second_max : 0xBF;
                if (byte < min || byte > max) {
                    break;
                }
            }
        }
        if (valid == sequence.length) {
            std::memcpy(out, bytes.data() + at, valid);
            out += valid;
        } else {
            std::memcpy(out, REPLACEMENT.data(), REPLACEMENT.size());
            out += REPLACEMENT.size();
        }
        at += valid;
    }
    return static_cast<std::size_t>(out - start);
}

ErrorDescription::ErrorDescription(std::int32_t number) {
    char buffer[ERROR_DESCRIPTION_CAPACITY] = {};
    // A positive result is accepted: glibc then either wrote its generic "Unknown error N" or
    // cut the text to fit, and the buffer holds what it left either way.
    if (__xpg_strerror_r(number, buffer, sizeof buffer) < 0) {
        fail_internal("strerror_r failure");
    }
    size_ = convert_utf8_lossy(description_bytes(buffer), text_);
}

}  // namespace vorn
