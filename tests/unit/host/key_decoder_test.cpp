// The terminal's bytes as BIOS key codes: a table of (bytes -> keys), each case also fed
// split in two reads at every point and byte by byte; then the ESC timeout.
#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using host::KeyDecoder;
using Keys = std::vector<std::uint16_t>;
using namespace std::chrono_literals;

// Not zero, so a deadline worked out without the time passed to feed would not match the sums
// below.
constexpr pc::Nanoseconds start = 5s;

// The range constructor copies by length, so an embedded NUL survives, and each char becomes its
// unsigned value: "\xc3" arrives as 0xC3 even where char is signed.
std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Returns only the keys this one read produced. Bytes of an unfinished sequence stay in the
// decoder, so successive calls on the same decoder act as successive reads of one stream.
Keys feed(KeyDecoder& decoder, const std::string& text, pc::Nanoseconds at) {
  Keys keys;
  const auto bytes = bytes_of(text);
  decoder.feed(bytes, at, keys);
  return keys;
}

// One row of the table. A key has the scan code in its high byte and the character in its low
// byte: "a" is 0x1E61, scan code 0x1E with 0x61. A key without a character has a low byte of 0, as
// F1 does with 0x3B00.
struct Case {
  const char* name;
  std::string bytes;
  Keys keys;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// Joined at run time because a hex escape in a literal takes every hex digit that follows: "\x1b1"
// would be one oversized character, not ESC and "1". Calls nest, so esc(esc("h")) is ESC ESC h.
std::string esc(const std::string& rest) { return "\x1b" + rest; }

// Each row must be complete input: one that ends with bytes still held fails AllAtOnce, so such
// input belongs in the timeout tests. In the modifier rows the parameter less one is a bit mask of
// 1 Shift, 2 Alt, 4 Ctrl, 8 Meta. Thus 7 is Alt with Ctrl and gives Alt-F1, 0x6800, while 6 is
// Ctrl with Shift and gives Ctrl-F4, 0x6100. Characters that come from UTF-8 have scan code 0, as
// in 0x0082.
const std::vector<Case> cases = {
    // Characters with their scan codes.
    {"LowerCase", "a", {0x1E61}},
    {"UpperCase", "A", {0x1E41}},
    {"Digit", "1", {0x0231}},
    {"ShiftedDigit", "!", {0x0221}},
    {"Space", " ", {0x3920}},
    {"Punctuation", "/~", {0x352F, 0x297E}},
    {"Enter", "\r", {0x1C0D}},
    {"LineFeedIsCtrlEnter", "\n", {0x1C0A}},
    {"Tab", "\t", {0x0F09}},
    {"BackspaceAsDel", "\x7f", {0x0E08}},
    {"BackspaceAsBs", "\x08", {0x0E08}},
    {"Paste", "ok\r", {0x186F, 0x256B, 0x1C0D}},
    // Ctrl-letters.
    {"CtrlC", "\x03", {0x2E03}},
    {"CtrlK", "\x0b", {0x250B}},
    {"CtrlQAndCtrlS", "\x11\x13", {0x1011, 0x1F13}},
    {"CtrlZ", "\x1a", {0x2C1A}},
    {"CtrlAt", std::string(1, '\0'), {0x0300}},
    // Alt as ESC before the key.
    {"AltH", esc("h"), {0x2300}},
    {"AltX", esc("x"), {0x2D00}},
    {"AltShiftH", esc("H"), {0x2300}},
    {"AltDigits", esc("1") + esc("0"), {0x7800, 0x8100}},
    {"AltMinusAndEquals", esc("-") + esc("="), {0x8200, 0x8300}},
    {"AltEnter", esc("\r"), {0x1C00}},
    {"EscBeforeEscIsEsc", esc(esc("h")), {0x011B, 0x2300}},
    {"EscBeforeControlIsEsc", esc("\x03"), {0x011B, 0x2E03}},
    // Function keys: xterm, VT220 / rxvt, Linux console.
    {"F1ToF4Ss3", esc("OP") + esc("OQ") + esc("OR") + esc("OS"), {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
    {"F5ToF10",
     esc("[15~") + esc("[17~") + esc("[18~") + esc("[19~") + esc("[20~") + esc("[21~"),
     {0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
    {"F11F12", esc("[23~") + esc("[24~"), {0x8500, 0x8600}},
    {"F1ToF4Vt220", esc("[11~") + esc("[14~"), {0x3B00, 0x3E00}},
    {"LinuxConsoleF1F5", esc("[[A") + esc("[[E"), {0x3B00, 0x3F00}},
    // Modified function keys: xterm's parameter (2 Shift, 3 Alt, 5 Ctrl, ...).
    {"ShiftF1", esc("[1;2P"), {0x5400}},
    {"CtrlF1", esc("[1;5P"), {0x5E00}},
    {"AltF1", esc("[1;3P"), {0x6800}},
    {"ShiftF5", esc("[15;2~"), {0x5800}},
    {"AltF10", esc("[21;3~"), {0x7100}},
    {"CtrlF12", esc("[24;5~"), {0x8A00}},
    {"AltWinsOverCtrl", esc("[1;7P"), {0x6800}},
    {"CtrlWinsOverShift", esc("[1;6S"), {0x6100}},
    {"MetaIsAlt", esc("[1;9P"), {0x6800}},
    {"OldXtermSs3Modifier", esc("O5P"), {0x5E00}},
    // Cursor and editing keys, normal and application forms.
    {"Arrows", esc("[A") + esc("[B") + esc("[C") + esc("[D"), {0x4800, 0x5000, 0x4D00, 0x4B00}},
    {"ArrowsApplication",
     esc("OA") + esc("OB") + esc("OC") + esc("OD"),
     {0x4800, 0x5000, 0x4D00, 0x4B00}},
    {"CtrlArrows", esc("[1;5D") + esc("[1;5C"), {0x7300, 0x7400}},
    {"AltUp", esc("[1;3A"), {0x9800}},
    {"HomeEnd", esc("[H") + esc("[F"), {0x4700, 0x4F00}},
    {"HomeEndApplication", esc("OH") + esc("OF"), {0x4700, 0x4F00}},
    {"HomeEndVt220", esc("[1~") + esc("[4~"), {0x4700, 0x4F00}},
    {"HomeEndRxvt", esc("[7~") + esc("[8~"), {0x4700, 0x4F00}},
    {"CtrlHome", esc("[1;5H"), {0x7700}},
    {"InsDelPgUpPgDn",
     esc("[2~") + esc("[3~") + esc("[5~") + esc("[6~"),
     {0x5200, 0x5300, 0x4900, 0x5100}},
    {"CtrlPgUpCtrlDel", esc("[5;5~") + esc("[3;5~"), {0x8400, 0x9300}},
    {"RxvtModified",
     esc("[5^") + esc("[2$") + esc("Od") + esc("[a"),
     {0x8400, 0x5200, 0x7300, 0x4800}},
    {"ShiftTab", esc("[Z"), {0x0F00}},
    {"KeypadApplication",
     esc("OM") + esc("Op") + esc("Oy") + esc("Ok"),
     {0x1C0D, 0x5230, 0x4939, 0x4E2B}},
    // UTF-8 input as code page 437.
    {"Utf8TwoBytes", "\xc3\xa9", {0x0082}},
    {"Utf8BoxDrawing", "\xe2\x95\x90\xe2\x96\x91", {0x00CD, 0x00B0}},
    {"Utf8PcGlyphs", "\xe2\x98\xba\xe2\x8c\x82", {0x0001, 0x007F}},
    {"Utf8Unmapped",
     "\xe2\x82\xac"
     "a",
     {0x1E61}},
    {"Utf8FourBytesUnmapped",
     "\xf0\x9f\x98\x80"
     "a",
     {0x1E61}},
    {"Utf8StrayContinuation",
     "\x80"
     "a",
     {0x1E61}},
    {"Utf8LeadWithoutContinuation",
     "\xc3"
     "a",
     {0x1E61}},
    {"Utf8Overlong",
     "\xc0\xaf\xe0\x80\xaf"
     "a",
     {0x1E61}},
    {"Utf8Surrogate",
     "\xed\xa0\x80"
     "a",
     {0x1E61}},
    // Unknown or broken sequences are dropped whole, never leaked as text.
    {"UnknownTilde", esc("[99~") + "x", {0x2D78}},
    {"PrivateParameters", esc("[?1;2c") + "z", {0x2C7A}},
    {"BracketedPasteMarks", esc("[200~") + "a" + esc("[201~"), {0x1E61}},
    {"FocusEvent", esc("[I") + esc("[O") + "a", {0x1E61}},
    {"UnknownSs3", esc("OZ") + "a", {0x1E61}},
    {"ModifierOutOfRange", esc("[1;99P") + esc("[1;0P") + "a", {0x1E61}},
    {"UnknownLinuxConsole", esc("[[Z") + "a", {0x1E61}},
    {"WithIntermediate", esc("[1 q") + "a", {0x1E61}},
    {"TooManyParameters", esc("[1;2;3;4;5~") + "a", {0x1E61}},
    {"BrokenByControl", esc("[1\r"), {0x1C0D}},
    {"BrokenByEsc", esc("[1") + esc("[A"), {0x4800}},
    {"Overlong", esc("[") + std::string(40, '1') + "~a", {0x1E61}},
};

class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, AllAtOnce) {
  KeyDecoder decoder;
  EXPECT_EQ(feed(decoder, GetParam().bytes, start), GetParam().keys);
  EXPECT_FALSE(decoder.deadline()) << "nothing may be left held";
}

// Every split, the ends included: an empty read before or after the bytes changes nothing
// either (and a one-byte input still gets its two cases).
TEST_P(KeyDecoderTable, SplitAnywhere) {
  const std::string& bytes = GetParam().bytes;
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    // A new decoder for each split, so bytes left over from one failing split cannot spoil the
    // next.
    KeyDecoder decoder;
    Keys keys = feed(decoder, bytes.substr(0, split), start);
    // The second read must come before the ESC timeout, or a split sequence would rightly decode
    // differently. AltH split after byte 1 gives no key for the ESC, then 0x2300 for the h 1 ms
    // later.
    const Keys rest = feed(decoder, bytes.substr(split), start + 1ms);
    keys.insert(keys.end(), rest.begin(), rest.end());
    EXPECT_EQ(keys, GetParam().keys) << "split after byte " << split;
  }
}

TEST_P(KeyDecoderTable, ByteByByte) {
  KeyDecoder decoder;
  Keys keys;
  pc::Nanoseconds at = start;
  for (const char c : GetParam().bytes) {
    // The count constructor keeps a NUL as a one-byte read, which CtrlAt depends on; built from a
    // C string it would be empty.
    const Keys got = feed(decoder, std::string(1, c), at);
    keys.insert(keys.end(), got.begin(), got.end());
    // The gap between bytes stays at 1 ms however long the row is. The 44 bytes of Overlong run to
    // start + 43 ms, but the timeout counts from the latest byte.
    at += 1ms;
  }
  EXPECT_EQ(keys, GetParam().keys);
}

// The row's name becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Keys, KeyDecoderTable, ::testing::ValuesIn(cases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- The ESC timeout, on the machine's time ----

TEST(KeyDecoderTimeout, LoneEscIsEscOnceTheTimeoutPasses) {
  KeyDecoder decoder;
  EXPECT_TRUE(feed(decoder, "\x1b", start).empty());
  ASSERT_EQ(decoder.deadline(), start + KeyDecoder::escape_timeout);
  Keys keys;
  // One nanosecond early must yield nothing; the deadline itself already counts as passed.
  decoder.expire(start + KeyDecoder::escape_timeout - 1ns, keys);
  EXPECT_TRUE(keys.empty());
  decoder.expire(start + KeyDecoder::escape_timeout, keys);
  EXPECT_EQ(keys, Keys{0x011B});
  EXPECT_FALSE(decoder.deadline());
}

TEST(KeyDecoderTimeout, LetterWithinTheTimeoutIsAlt) {
  KeyDecoder decoder;
  feed(decoder, "\x1b", start);
  // The last instant at which ESC still joins the letter. The next test feeds one nanosecond later
  // and gets two keys.
  EXPECT_EQ(feed(decoder, "h", start + KeyDecoder::escape_timeout - 1ns), Keys{0x2300});
}

TEST(KeyDecoderTimeout, LetterAfterTheTimeoutIsEscThenTheLetter) {
  // Nobody called expire in between: the next read settles the ESC first.
  KeyDecoder decoder;
  feed(decoder, "\x1b", start);
  EXPECT_EQ(feed(decoder, "h", start + KeyDecoder::escape_timeout), (Keys{0x011B, 0x2368}));
}

TEST(KeyDecoderTimeout, CountsFromTheLastByteOfASlowSequence) {
  KeyDecoder decoder;
  feed(decoder, "\x1b", start);
  feed(decoder, "[", start + 40ms);
  EXPECT_EQ(decoder.deadline(), start + 40ms + KeyDecoder::escape_timeout);
  // The A comes 80 ms after the ESC but only 40 ms after the bracket, which had moved the deadline
  // on. The timeout must stay above 40 ms for this sequence to hold together.
  EXPECT_EQ(feed(decoder, "A", start + 80ms), Keys{0x4800});
}

TEST(KeyDecoderTimeout, UnfinishedSequenceIsDroppedAndWhatFollowsIsText) {
  KeyDecoder decoder;
  feed(decoder, "\x1b[1;5", start);
  Keys keys;
  decoder.expire(start + KeyDecoder::escape_timeout, keys);
  // Unlike a lone ESC, a sequence cut off among its parameters yields no key at all.
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(decoder.deadline());
  // In time, this P would have completed Ctrl-F1, 0x5E00; now it is a plain capital P.
  EXPECT_EQ(feed(decoder, "P", start + 1s), Keys{0x1950});
}

// ESC [ and ESC O both begin longer sequences and are what Alt-[ and Alt-O send, so only the
// timeout can settle them. Both expire calls append to the same list.
TEST(KeyDecoderTimeout, EscBracketAndEscOAloneAreAltKeys) {
  KeyDecoder decoder;
  Keys keys;
  feed(decoder, "\x1b[", start);
  decoder.expire(start + KeyDecoder::escape_timeout, keys);
  feed(decoder, "\x1bO", start + 1s);
  decoder.expire(start + 1s + KeyDecoder::escape_timeout, keys);
  EXPECT_EQ(keys, (Keys{0x1A00, 0x1800}));
}

TEST(KeyDecoderTimeout, UnfinishedUtf8IsDropped) {
  KeyDecoder decoder;
  feed(decoder, "\xe2\x95", start);
  Keys keys;
  decoder.expire(start + KeyDecoder::escape_timeout, keys);
  EXPECT_TRUE(keys.empty());
  // With the first two bytes still held, 0x90 would complete a box-drawing character and give
  // 0x00CD. Once they are dropped it is a stray continuation byte and only the a remains.
  EXPECT_EQ(feed(decoder,
                 "\x90"
                 "a",
                 start + 1s),
            Keys{0x1E61});
}

TEST(KeyDecoderTimeout, ResetForgetsWhatWasHeld) {
  KeyDecoder decoder;
  feed(decoder, "\x1b[", start);
  decoder.reset();
  EXPECT_FALSE(decoder.deadline());
  // Reset discards without producing keys, where expire would give Alt-[ here. Had the ESC [
  // survived, this A would be cursor up, 0x4800.
  EXPECT_EQ(feed(decoder, "A", start + 1ms), Keys{0x1E41});
}

}  // namespace
