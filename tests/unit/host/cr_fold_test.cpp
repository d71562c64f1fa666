// Folding a caller's Enter (CR NUL, CR LF) into one CR: only the NUL or LF that comes with
// its CR, in the same read or a moment later in the next one, is folded; one that comes
// later is a key of its own, such as the NUL of a doorway key after an Enter sent as a
// bare CR.
#include "host/lines/cr_fold.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace {

using namespace std::chrono_literals;

// Bytes read together, `after` the previous read.
struct Read {
  std::chrono::milliseconds after;
  std::string bytes;
};

struct FoldCase {
  const char* name;
  std::vector<Read> reads;
  std::string kept;
  friend void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }
};

class CrFold : public ::testing::TestWithParam<FoldCase> {};

TEST_P(CrFold, KeepsAllButTheCrsPair) {
  host::CrFolder folder;
  pc::Nanoseconds now = 5s;
  std::string kept;
  for (const Read& read : GetParam().reads) {
    now += read.after;
    for (const char c : read.bytes) {
      if (folder.keep(static_cast<std::uint8_t>(c), now)) kept.push_back(c);
    }
  }
  EXPECT_EQ(kept, GetParam().kept);
}

std::string nul_and(const std::string& rest) { return std::string(1, '\0') + rest; }

INSTANTIATE_TEST_SUITE_P(
    Cases, CrFold,
    ::testing::Values(
        FoldCase{"cr_nul", {{0ms, "a\r" + nul_and("b")}}, "a\rb"},
        FoldCase{"cr_lf", {{0ms, "a\r\nb"}}, "a\rb"},
        FoldCase{"cr_cr_lf", {{0ms, "\r\r\n"}}, "\r\r"},
        FoldCase{
            "only_one_byte_after_the_cr", {{0ms, "\r\n\n" + nul_and("")}}, "\r\n" + nul_and("")},
        // Split between two reads a moment apart: still one Enter.
        FoldCase{"pair_split_between_reads", {{0ms, "a\r"}, {20ms, nul_and("b")}}, "a\rb"},
        FoldCase{"pair_split_at_the_window", {{0ms, "\r"}, {100ms, "\n"}}, "\r"},
        // A doorway key after an Enter keeps its NUL, however long after.
        FoldCase{"doorway_key_after_a_bare_cr",
                 {{0ms, "a\r"}, {101ms, nul_and("H")}},
                 "a\r" + nul_and("H")},
        FoldCase{
            "doorway_key_much_later", {{0ms, "\r"}, {60000ms, nul_and("P")}}, "\r" + nul_and("P")},
        FoldCase{"doorway_key_after_cr_nul",
                 {{0ms, "\r" + nul_and("")}, {0ms, nul_and("H")}},
                 "\r" + nul_and("H")},
        FoldCase{"ctrl_j_later", {{0ms, "\r"}, {2000ms, "\n"}}, "\r\n"},
        FoldCase{"lf_after_another_key", {{0ms, "\ra\n"}}, "\ra\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// Without a time given, the steady clock's: a pair in one read is folded.
TEST(CrFoldNow, FoldsAPairReadTogether) {
  host::CrFolder folder;
  std::string kept;
  for (const char c : std::string("a\r\0b\r\nc", 7)) {
    if (folder.keep(static_cast<std::uint8_t>(c))) kept.push_back(c);
  }
  EXPECT_EQ(kept, "a\rb\rc");
}

}  // namespace
