// The utf8 option: code page 437 out as UTF-8, UTF-8 in as code page 437, controls as they
// are, and malformed or unmappable input as '?'.
#include "host/lines/cp437_utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "line_test_support.h"

namespace {

using line_tests::bytes;

// Where char is signed, 0xC9 is stored as -55; the conversion to an unsigned byte wraps modulo 256
// and gives 0xC9 back.
std::vector<std::uint8_t> as_bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string to_utf8(const std::string& cp437) {
  std::vector<std::uint8_t> out;
  host::cp437_to_utf8(as_bytes(cp437), out);
  return {out.begin(), out.end()};
}

// Decodes `utf8` whole, and a byte at a time; both must agree.
std::string from_utf8(const std::string& utf8) {
  std::vector<std::uint8_t> whole;
  host::Utf8Decoder().decode(as_bytes(utf8), whole);
  // This decoder has to outlive the loop because it carries an unfinished sequence between calls:
  // for U+00E9 the byte C3 yields nothing yet, and A9 then completes it as 0x82. Output collects
  // in one vector, so decode must append.
  host::Utf8Decoder one_by_one;
  std::vector<std::uint8_t> singles;
  for (const char c : utf8) one_by_one.decode(as_bytes(std::string(1, c)), singles);
  EXPECT_EQ(whole, singles) << "split decoding differs";
  return {whole.begin(), whole.end()};
}

// Serves both directions, so which side is UTF-8 depends on the suite. The name becomes part of
// the test's name, where googletest accepts only letters, digits and underscores, unique within a
// suite.
struct Case {
  const char* name;
  std::string from;
  std::string to;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Cp437ToUtf8 : public testing::TestWithParam<Case> {};

TEST_P(Cp437ToUtf8, Encodes) { EXPECT_EQ(to_utf8(GetParam().from), GetParam().to); }

// NUL goes through bytes() because a string built from a plain literal would end at it.
INSTANTIATE_TEST_SUITE_P(
    Utf8, Cp437ToUtf8,
    testing::Values(Case{"ascii", "Hello, 1!", "Hello, 1!"},
                    Case{"box_corner", "\xC9\xCD\xBB", "\u2554\u2550\u2557"},
                    Case{"accents", "\x82\x8A", "\u00E9\u00E8"},
                    Case{"block_and_nbsp", "\xDB\xFF", "\u2588\u00A0"},
                    // Controls are the terminal's: CR LF, BEL, ESC [ of a colour, DEL.
                    Case{"controls_pass", "\r\n\a\x1B[1;31m\x7F" + bytes({0, 1}),
                         "\r\n\a\x1B[1;31m\x7F" + bytes({0, 1})}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

class Utf8ToCp437 : public testing::TestWithParam<Case> {};

TEST_P(Utf8ToCp437, Decodes) { EXPECT_EQ(from_utf8(GetParam().from), GetParam().to); }

// A malformed sequence gives one '?' however long it is (F4 90 80 80), while F8 and FF each give
// their own. The byte that cuts a sequence short is decoded afresh: C3 E2 95 94 becomes '?' and
// then 0xC9. Some literals are split because a hex escape would swallow a following "b" or "A" as
// another digit.
INSTANTIATE_TEST_SUITE_P(
    Utf8, Utf8ToCp437,
    testing::Values(Case{"ascii_and_controls", "ab\r\x1B[A\x03", "ab\r\x1B[A\x03"},
                    Case{"two_byte", "\u00E9t\u00E9", "\x82t\x82"},
                    Case{"three_byte", "\u2554\u2591", "\xC9\xB0"},
                    Case{"glyph_of_a_control", "\u263A", "\x01"}, Case{"unmapped", "\u20AC", "?"},
                    Case{"four_byte_unmapped", "\U0001F600x", "?x"},
                    Case{"stray_continuation",
                         "a\x80"
                         "b",
                         "a?b"},
                    Case{"cut_short",
                         "\xE2\x95"
                         "A",
                         "?A"},
                    Case{"cut_by_a_lead", "\xC3\xE2\x95\x94", "?\xC9"},
                    Case{"overlong", "\xC0\x81", "?"}, Case{"surrogate", "\xED\xA0\x80", "?"},
                    Case{"beyond_unicode", "\xF4\x90\x80\x80", "?"},
                    Case{"never_a_lead", "\xF8\xFF", "??"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A span codes as its bytes one by one: every byte in one call, after other output.
TEST(Cp437ToUtf8Span, IsItsBytesOneByOne) {
  std::string every;
  for (int b = 0; b <= 0xFF; ++b) every += static_cast<char>(b);
  std::string one_by_one = "before";
  for (const char c : every) one_by_one += to_utf8(std::string(1, c));
  std::vector<std::uint8_t> out = as_bytes("before");
  host::cp437_to_utf8(as_bytes(every), out);
  EXPECT_EQ(std::string(out.begin(), out.end()), one_by_one);
}

// Every printable code page 437 byte comes back from its UTF-8 form.
TEST(Utf8RoundTrip, EveryPrintableByte) {
  // The counter is an int since an 8-bit one would wrap to 0 after 0xFF and never end the loop.
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x7F) continue;
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(from_utf8(to_utf8(one)), one) << "byte " << b;
  }
}

}  // namespace
