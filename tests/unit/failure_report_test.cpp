#include "failure_report.hpp"
#include "decimal.hpp"
#include "error_text.hpp"
#include "exit_status.hpp"
#include "road/failure_texts.hpp"
#include "standard_error.hpp"
#include "utf8_lossy.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Collects the pieces error_text hands out; refuses the piece numbered `refuse`, if any.
struct Pieces {
    std::vector<std::string> taken;
    int refuse = -1;
    Failure operator()(std::string_view piece) {
        // The count of pieces already taken is the zero-based index of the current one. With
        // refuse at 2, pieces 0 and 1 are stored and the third fails; the default -1 matches no
        // index. A refused piece is not stored, so a further call would be refused too.
        if (static_cast<int>(taken.size()) == refuse) {
            return OsError{EIO};
        }
        taken.emplace_back(piece);
        return std::nullopt;
    }
};

std::string description(std::int32_t number) {
    // The temporary ErrorDescription lives until the end of this expression, so the bytes must be
    // copied into the string here.
    return std::string(ErrorDescription(number).view());
}

std::string lossy(std::string_view bytes) {
    // Worst case: a single bad byte becomes the three-byte replacement character, so the output
    // needs three times the input size. The resize then trims it to the length actually written.
    std::string out(3 * bytes.size(), '\0');
    out.resize(convert_utf8_lossy(bytes, out.data()));
    return out;
}

TEST(ErrorText, OsErrorIsDescriptionNumberInFourPieces) {
    Pieces pieces;
    EXPECT_EQ(error_text(OsError{ENOENT}, pieces), std::nullopt);
    EXPECT_EQ(pieces.taken, (std::vector<std::string>{"No such file or directory", OS_ERROR_START,
                                                      "2", OS_ERROR_END}));
}

TEST(ErrorText, SimpleErrorIsItsMessageInOnePiece) {
    Pieces pieces;
    EXPECT_EQ(error_text(SimpleError{NO_PROC_MESSAGE}, pieces), std::nullopt);
    EXPECT_EQ(pieces.taken, (std::vector<std::string>{NO_PROC_MESSAGE}));
}

TEST(ErrorText, StopsAtTheRefusedPieceAndPassesItsFailureUp) {
    Pieces pieces;
    pieces.refuse = 2;
    EXPECT_EQ(error_text(OsError{EACCES}, pieces), Failure{OsError{EIO}});
    EXPECT_EQ(pieces.taken, (std::vector<std::string>{"Permission denied", OS_ERROR_START}));
}

// A message too long for a Line keeps what fits and loses the rest, and nothing beyond the
// Line's bytes is written.
TEST(Line, KeepsWhatFitsItsCapacityAndCutsTheRest) {
    Line line;
    const std::string most(Line::CAPACITY - 10, 'a');
    line.add(most);
    line.add("0123456789abcdef");
    line.add("more");
    EXPECT_EQ(line.view(), most + "0123456789");
}

// A failure with no cause of its own, such as a road that stopped where it cannot: the header
// with the place, the message on its own line and the closing line.
TEST(InternalFailure, WithoutACauseTheMessageStandsAlone) {
    const std::string expected =
        std::string(INTERNAL_FAILURE_START) + "here.cpp:7\nthe message\n" + CLOSING_LINE + "$";
    EXPECT_EXIT(
        {
            unsetenv("VORN_CLI_BACKTRACE");
            fail_internal("the message", std::nullopt, SourcePlace{"here.cpp", 7});
        },
        testing::ExitedWithCode(EXIT_INTERNAL_FAILURE), expected);
}

TEST(ErrorDescription, IsTheCLibraryText) {
    EXPECT_EQ(description(EACCES), "Permission denied");
    EXPECT_EQ(description(E2BIG), "Argument list too long");
    EXPECT_EQ(description(ENOEXEC), "Exec format error");
}

TEST(ErrorDescription, NumbersWithoutATextGetTheGenericOneWithTheNumber) {
    EXPECT_EQ(description(-1), "Unknown error -1");
    EXPECT_EQ(description(4000), "Unknown error 4000");
    EXPECT_EQ(description(INT32_MIN), "Unknown error -2147483648");
}

TEST(DescriptionBytes, EndAtTheFirstZeroAndAfter127Bytes) {
    char buffer[ERROR_DESCRIPTION_CAPACITY] = {};
    // Copying five bytes carries "cd" past the embedded zero, where it must not show up in the
    // result.
    std::memcpy(buffer, "ab\0cd", 5);
    EXPECT_EQ(description_bytes(buffer), "ab");
    // No zero is left in the buffer, so only the 127-byte limit can end the text.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(description_bytes(buffer), std::string(127, 'x'));
    buffer[0] = '\0';
    EXPECT_EQ(description_bytes(buffer), "");
}

// A truncated but valid prefix such as E2 82 gives one replacement. In E0 80 AF, 80 may not follow
// E0, so all three bytes are replaced separately.
TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSubsequenceOnce) {
    const std::string R = "\xEF\xBF\xBD";
    const struct {
        std::string in, out;
    } rows[] = {
        {"", ""},
        {"plain ASCII", "plain ASCII"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF, the last code point
        {"a\x80"
         "b",
         "a" + R + "b"},                                  // lone continuation byte
        {"\x80\xBF", R + R},                              // each continuation byte on its own
        {"\xE2\x82", R},                                  // truncated at the end
        {"\xE2\x82z", R + "z"},                           // truncated before an ASCII byte
        {"\xF0\x9F\x98", R},                              // truncated four-byte sequence
        {"\xC0\xAF", R + R},                              // overlong: C0 and C1 start nothing
        {"\xE0\x80\xAF", R + R + R},                      // overlong three-byte form
        {"\xF0\x8F\xBF\xBF", R + R + R + R},              // overlong four-byte form
        {"\xED\xA0\x80", R + R + R},                      // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},              // above U+10FFFF
        {"\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF",  // bytes that start nothing
         R + R + R + R + R + R + R + R + R + R + R},
        {"\xE2\xE2\x82\xAC", R + "\xE2\x82\xAC"},  // a lead byte cut off by another sequence
    };
    for (const auto& row : rows) {
        EXPECT_EQ(lossy(row.in), row.out) << "input of " << row.in.size() << " bytes";
    }
}

TEST(Decimal, RendersSignAndDigitsOnly) {
    EXPECT_EQ(Decimal(0).view(), "0");
    EXPECT_EQ(Decimal(2).view(), "2");
    EXPECT_EQ(Decimal(-2).view(), "-2");
    EXPECT_EQ(Decimal(100).view(), "100");
    EXPECT_EQ(Decimal(INT32_MIN).view(), "-2147483648");
    EXPECT_EQ(Decimal(INT32_MAX).view(), "2147483647");
    // This and UINT64_MAX both need 20 characters, the longest 64-bit results. UINT64_MAX would
    // come out as -1 if it passed through a signed type.
    EXPECT_EQ(Decimal(INT64_MIN).view(), "-9223372036854775808");
    EXPECT_EQ(Decimal(UINT64_MAX).view(), "18446744073709551615");
}

}  // namespace
}  // namespace vorn
