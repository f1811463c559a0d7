// The texts that users read and scripts match, written out here as the launcher has promised
// them. The launcher and the other tests both take them from one header, so a wrong text there
// would change both alike and pass: only a second, independent copy catches it.
#include "road/failure_texts.hpp"
#include "road/target_name.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

namespace vorn {
namespace {

struct Text {
    const char* name;
    std::string_view written;  // what the header holds
    std::string_view promised;
};

constexpr Text FAILURE_LINE_TEXTS[] = {
    {"FAILURE_LINE_START", FAILURE_LINE_START, "vorn-cli: failed to launch "},
    {"TARGET_NAME", TARGET_NAME, "vorn"},
    {"REASON_SEPARATOR", REASON_SEPARATOR, ": "},
    {"OS_ERROR_START", OS_ERROR_START, " (os error "},
    {"OS_ERROR_END", OS_ERROR_END, ")"},
    {"NO_PROC_MESSAGE", NO_PROC_MESSAGE, "no /proc/self/exe available. Is /proc mounted?"},
    {"RELATIVE_OWN_PATH_MESSAGE", RELATIVE_OWN_PATH_MESSAGE,
     "/proc/self/exe gives no absolute path"},
    {"SELF_TARGET_MESSAGE", SELF_TARGET_MESSAGE, "target is the launcher itself"},
};

constexpr Text OTHER_TEXTS[] = {
    {"INTERNAL_FAILURE_START", INTERNAL_FAILURE_START,
     "\nvorn-cli: internal failure in thread 'main' at "},
    {"CLOSING_LINE", CLOSING_LINE,
     "note: run with VORN_CLI_BACKTRACE=1 in the environment to print a stack trace\n"},
    {"TRACE_START", TRACE_START, "stack trace:\n"},
    {"PRINTING_FAILED", PRINTING_FAILED, "failed printing to stderr: "},
    {"INCOMPLETE_WRITE", INCOMPLETE_WRITE, "failed to write whole buffer"},
    {"STRERROR_FAILURE", STRERROR_FAILURE, "strerror_r failure"},
    {"ROAD_STOPPED_WRONG", ROAD_STOPPED_WRONG, "the launch road stopped where it cannot"},
    {"MEMORY_FAILURE_START", MEMORY_FAILURE_START, "memory allocation of "},
    {"MEMORY_FAILURE_END", MEMORY_FAILURE_END, " bytes failed\n"},
};

TEST(FailureTexts, EveryTextIsTheOneUsersAndScriptsRelyOn) {
    for (const Text& text : FAILURE_LINE_TEXTS) {
        EXPECT_EQ(text.written, text.promised) << text.name;
    }
    for (const Text& text : OTHER_TEXTS) {
        EXPECT_EQ(text.written, text.promised) << text.name;
    }
}

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The part of the README from its "Failure lines" heading to the next heading of that level.
std::string failure_lines_section(const std::string& readme) {
    const std::string heading = "\n## Failure lines\n";
    const std::size_t start = readme.find(heading);
    if (start == std::string::npos) {
        return "";
    }
    return readme.substr(start, readme.find("\n## ", start + heading.size()) - start);
}

// The README and the manual page quote the failure line's start and every fixed reason as the
// launcher writes them, so that a reader can match them exactly.
TEST(FailureTexts, TheReadmeAndTheManualPageQuoteTheFailureLineVerbatim) {
    const std::string readme = read_file(SOURCE_DIRECTORY "/README.md");
    const std::string section = failure_lines_section(readme);
    ASSERT_FALSE(section.empty()) << "README.md has no \"Failure lines\" section";
    const std::string manual = read_file(SOURCE_DIRECTORY "/docs/vorn-cli.1");
    ASSERT_FALSE(manual.empty()) << "docs/vorn-cli.1 cannot be read";
    const std::string line_start = std::string(FAILURE_LINE_START) + TARGET_NAME + REASON_SEPARATOR;
    for (const std::string_view quoted :
         {std::string_view(line_start), std::string_view(OS_ERROR_START),
          std::string_view(NO_PROC_MESSAGE), std::string_view(RELATIVE_OWN_PATH_MESSAGE),
          std::string_view(SELF_TARGET_MESSAGE)}) {
        EXPECT_NE(section.find(quoted), std::string::npos)
            << "README.md's \"Failure lines\" lacks \"" << quoted << "\"";
        EXPECT_NE(manual.find(quoted), std::string::npos)
            << "docs/vorn-cli.1 lacks \"" << quoted << "\"";
    }
}

}  // namespace
}  // namespace vorn
