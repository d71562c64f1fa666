// The telnet codec on split and hostile input: every stream of the table is fed whole, in
// two pieces at every split point, and a byte at a time, and must give the same data and
// the same answers each way (a command cut between two reads is still one command).
#include "host/lines/telnet.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "line_test_support.h"

namespace {

using line_tests::bytes;
namespace t = host::telnet;

constexpr int IAC = t::iac, WILL = t::will, WONT = t::wont, DO = t::do_, DONT = t::dont, SB = t::sb,
              SE = t::se, NOP = t::nop, GA = t::ga;
constexpr int ECHO_ = t::echo, SGA = t::suppress_go_ahead, BINARY = t::binary;
constexpr int TTYPE = 24, NAWS = 31;

struct DecodeCase {
  const char* name;
  std::string in;
  std::string data;
  std::string replies;
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

struct Decoded {
  std::string data;
  std::string replies;
};

std::vector<std::uint8_t> as_bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Feeds `pieces` in turn to a codec that has made its offers (not part of the result).
Decoded feed(const std::vector<std::string>& pieces) {
  host::TelnetCodec codec;
  std::vector<std::uint8_t> offers;
  codec.start(offers);
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> replies;
  for (const auto& piece : pieces) codec.decode(as_bytes(piece), data, replies);
  return {{data.begin(), data.end()}, {replies.begin(), replies.end()}};
}

class TelnetDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(TelnetDecode, SameInEverySplit) {
  const auto& c = GetParam();
  const Decoded whole = feed({c.in});
  EXPECT_EQ(whole.data, c.data);
  EXPECT_EQ(whole.replies, c.replies);
  for (std::size_t cut = 1; cut < c.in.size(); ++cut) {
    const Decoded split = feed({c.in.substr(0, cut), c.in.substr(cut)});
    EXPECT_EQ(split.data, c.data) << "split at " << cut;
    EXPECT_EQ(split.replies, c.replies) << "split at " << cut;
  }
  std::vector<std::string> singles;
  for (const char ch : c.in) singles.emplace_back(1, ch);
  const Decoded one_by_one = feed(singles);
  EXPECT_EQ(one_by_one.data, c.data);
  EXPECT_EQ(one_by_one.replies, c.replies);
}

INSTANTIATE_TEST_SUITE_P(
    Telnet, TelnetDecode,
    testing::Values(
        DecodeCase{"plain", "abc", "abc", ""},
        DecodeCase{"iac_iac_is_data_ff", "a" + bytes({IAC, IAC}) + "b",
                   "a\xFF"
                   "b",
                   ""},
        DecodeCase{"odd_iacs", bytes({IAC, IAC, IAC}) + "x", "\xFF", ""},
        DecodeCase{"nop_and_ga_dropped", "a" + bytes({IAC, NOP}) + "b" + bytes({IAC, GA}) + "c",
                   "abc", ""},
        DecodeCase{"stray_se_dropped", "a" + bytes({IAC, SE}) + "b", "ab", ""},
        DecodeCase{"subnegotiation_dropped",
                   "a" + bytes({IAC, SB, TTYPE, 0}) + "xterm" + bytes({IAC, SE}) + "b", "ab", ""},
        DecodeCase{"sb_with_iac_iac", bytes({IAC, SB, NAWS, 0, 80, IAC, IAC, 0, 24, IAC, SE}) + "z",
                   "z", ""},
        // An SE lost: the next command ends the subnegotiation and is taken as itself.
        DecodeCase{"sb_cut_by_command", bytes({IAC, SB, TTYPE, 1, IAC, WILL, NAWS}) + "q", "q",
                   bytes({IAC, DONT, NAWS})},
        DecodeCase{"unterminated_sb_swallows", bytes({IAC, SB, TTYPE}) + "ab", "", ""},
        DecodeCase{"unknown_do_refused_once",
                   bytes({IAC, DO, TTYPE}) + "a" + bytes({IAC, DO, TTYPE}), "a",
                   bytes({IAC, WONT, TTYPE})},
        DecodeCase{"unknown_will_refused_once",
                   bytes({IAC, WILL, NAWS, IAC, WONT, NAWS, IAC, WILL, NAWS}), "",
                   bytes({IAC, DONT, NAWS})},
        DecodeCase{"option_255_refused", bytes({IAC, WILL, IAC}) + "x", "x",
                   bytes({IAC, DONT, IAC})},
        // The client's agreement to the offers needs no answer (RFC 1143: no loops).
        DecodeCase{"offers_acknowledged",
                   bytes({IAC, DO, ECHO_, IAC, DO, SGA, IAC, DO, BINARY, IAC, WILL, BINARY}), "",
                   ""},
        DecodeCase{"offer_refused_quietly", bytes({IAC, DONT, ECHO_, IAC, WONT, BINARY}), "", ""},
        DecodeCase{"echo_off_and_on_again",
                   bytes({IAC, DO, ECHO_, IAC, DONT, ECHO_, IAC, DO, ECHO_, IAC, DO, ECHO_}), "",
                   bytes({IAC, WONT, ECHO_, IAC, WILL, ECHO_})},
        DecodeCase{"client_sga_agreed", bytes({IAC, WILL, SGA}), "", bytes({IAC, DO, SGA})},
        DecodeCase{"cr_nul", "a\r" + bytes({0}) + "b", "a\rb", ""},
        DecodeCase{"cr_lf", "a\r\nb", "a\rb", ""}, DecodeCase{"cr_alone", "a\rb\r", "a\rb\r", ""},
        DecodeCase{"cr_cr_lf", "\r\r\n", "\r\r", ""},
        DecodeCase{"lf_alone_kept", "a\nb", "a\nb", ""},
        DecodeCase{"nul_alone_kept", bytes({0}) + "x", bytes({0}) + "x", ""},
        DecodeCase{"cr_nul_around_a_command", "\r" + bytes({IAC, NOP, 0}) + "k", "\rk", ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// What goes out: the offers, FFh doubled, a bare CR as CR NUL until BINARY is agreed.
TEST(TelnetEncode, OffersThenEscapesTheData) {
  host::TelnetCodec codec;
  std::vector<std::uint8_t> out;
  codec.start(out);
  EXPECT_EQ(std::string(out.begin(), out.end()),
            bytes({IAC, WILL, ECHO_, IAC, WILL, SGA, IAC, WILL, BINARY, IAC, DO, BINARY}));

  struct Step {
    std::string in;
    std::string out;
  };
  const std::vector<Step> before_binary = {
      {"A\xFF"
       "B",
       "A\xFF\xFF"
       "B"},
      {"a\r\nb", "a\r\nb"},
      {"a\rb", "a\r" + bytes({0}) + "b"},
      {"x\r", "x\r"},           // the CR's NUL waits for the next byte ...
      {"y", bytes({0}) + "y"},  // ... which is no LF
  };
  for (const auto& step : before_binary) {
    out.clear();
    codec.encode(as_bytes(step.in), out);
    EXPECT_EQ(std::string(out.begin(), out.end()), step.out);
  }

  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> replies;
  codec.decode(as_bytes(bytes({IAC, DO, BINARY})), data, replies);
  EXPECT_TRUE(codec.local_enabled(BINARY));
  out.clear();
  codec.encode(as_bytes("a\rb\xFF"), out);
  EXPECT_EQ(std::string(out.begin(), out.end()), "a\rb\xFF\xFF");
}

}  // namespace
