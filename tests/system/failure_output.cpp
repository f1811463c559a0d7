#include "failure_output.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorn::testing {
namespace fs = std::filesystem;

std::string failure_line(const std::string& error_text) {
    return FAILURE_LINE_START + std::string(TARGET_NAME) + REASON_SEPARATOR + error_text + "\n";
}

std::string os_error_line(int number) {
    return failure_line(os_error_text(number));
}

std::string os_error_text(int number) {
    return std::strerror(number) + std::string(OS_ERROR_START) + std::to_string(number) +
           OS_ERROR_END;
}

std::optional<Diagnostic> parse_diagnostic(const std::string& text, Closing closing) {
    const std::string header = INTERNAL_FAILURE_START;
    const std::string_view closing_line = closing == Closing::hint ? CLOSING_LINE : "";
    if (!text.starts_with(header) || !text.ends_with(closing_line) ||
        (closing == Closing::none && text.find(CLOSING_LINE) != std::string::npos)) {
        return std::nullopt;
    }
    const std::size_t place = header.size();
    const std::size_t place_end = text.find('\n', place);
    const std::size_t message_end = text.size() - closing_line.size() - 1;
    if (place_end == std::string::npos || place_end > message_end || text[message_end] != '\n') {
        return std::nullopt;
    }
    const std::string where = text.substr(place, place_end - place);
    const std::size_t colon = where.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == where.size() ||
        where.find_first_not_of("0123456789", colon + 1) != std::string::npos) {
        return std::nullopt;
    }
    Diagnostic diagnostic;
    diagnostic.file = where.substr(0, colon);
    diagnostic.line = static_cast<unsigned>(std::stoul(where.substr(colon + 1)));
    diagnostic.message = text.substr(place_end + 1, message_end - place_end - 1);
    return diagnostic;
}

// The file of the checkout that a name from the debug information stands for: the name itself,
// from the top of the checkout, or its tail after whatever the builder's prefix maps left before
// it (./obj-x86_64-linux-gnu/./launcher/..., /builddir/build/BUILD/vorn-cli-0.1.0/launcher/...).
fs::path checkout_file(const std::string& file) {
    if (file.find("..") != std::string::npos) {
        return {};
    }
    for (std::size_t at = 0; at < file.size(); at = file.find('/', at) + 1) {
        const fs::path candidate = fs::path(SOURCE_DIRECTORY) / file.substr(at);
        if (file[at] != '/' && fs::is_regular_file(candidate)) {
            return candidate;
        }
        if (file.find('/', at) == std::string::npos) {
            break;
        }
    }
    return {};
}

namespace {

std::optional<Frame> parse_frame(const std::string& line) {
    const std::string lead = "  #";
    const std::size_t place = line.find(' ', lead.size());
    if (!line.starts_with(lead) || place == std::string::npos || place == lead.size() ||
        line.substr(lead.size(), place - lead.size()).find_first_not_of("0123456789") !=
            std::string::npos) {
        return std::nullopt;
    }
    Frame frame;
    frame.number = std::stoi(line.substr(lead.size(), place - lead.size()));
    std::string rest = line.substr(place + 1);
    const std::string label = " build-id ";
    if (const std::size_t id = rest.rfind(label); id != std::string::npos) {
        frame.build_id = rest.substr(id + label.size());
        rest.erase(id);
    }
    const std::size_t plus = rest.rfind("+0x");
    if (plus == std::string::npos ||
        rest.find_first_not_of("0123456789abcdef", plus + 3) != std::string::npos) {
        return std::nullopt;
    }
    frame.file = rest.substr(0, plus);
    frame.offset = rest.substr(plus + 1);
    return frame;
}

}  // namespace

std::vector<Frame> stack_trace_frames(const std::string& text) {
    const std::string heading = "stack trace:\n";
    const std::size_t at = text.find(heading);
    EXPECT_NE(at, std::string::npos) << text;
    std::vector<Frame> frames;
    if (at == std::string::npos) {
        return frames;
    }
    std::istringstream lines(text.substr(at + heading.size()));
    for (std::string line; std::getline(lines, line);) {
        const std::optional<Frame> frame = parse_frame(line);
        EXPECT_TRUE(frame) << "not a whole frame line, " << line.size() << " bytes: " << line;
        if (frame) {
            frames.push_back(*frame);
        }
    }
    return frames;
}

std::string source_line(const std::string& file, unsigned line) {
    const fs::path path = checkout_file(file);
    if (path.empty()) {
        return "";
    }
    std::ifstream in(path);
    std::string text;
    for (unsigned at = 1; at <= line && std::getline(in, text); ++at) {
        if (at == line) {
            return text;
        }
    }
    return "";
}

bool names_a_call_to_fail(const Diagnostic& diagnostic) {
    const std::string text = source_line(diagnostic.file, diagnostic.line);
    const std::size_t call = text.find("fail_");
    return call != std::string::npos && text.find('(', call) != std::string::npos;
}

}  // namespace vorn::testing
