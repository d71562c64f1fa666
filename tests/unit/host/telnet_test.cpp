// The telnet codec on split and hostile input: every stream of the table is fed whole, in
// two pieces at every split point, and a byte at a time, and must give the same data and
// the same answers each way (a command cut between two reads is still one command). Then
// RFC 1143's rule, request by request from each state an option can be in; a peer that
// toggles an option or refuses everything gets a bounded number of answers; and a
// subnegotiation that never ends costs nothing.
#include "host/lines/telnet.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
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
        DecodeCase{"sb_with_negotiation_verbs_inside",
                   bytes({IAC, SB, TTYPE, WILL, DO, 0, IAC, SE}) + "k", "k", ""},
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

// The door's output comes in spans of any length: a stream full of CRs, LFs and FFh, coded
// in pieces of every few sizes (a CR at a piece's end among them), is what it is coded a
// byte at a time, before BINARY is agreed and after.
TEST(TelnetEncode, SpansCodeAsTheirBytesOneByOne) {
  std::minstd_rand random{3};
  const std::string alphabet = "\r\n\xFF" + bytes({0}) + "ab";
  std::string stream;
  for (int i = 0; i < 3000; ++i) stream += alphabet[random() % alphabet.size()];
  for (const bool binary : {false, true}) {
    host::TelnetCodec by_byte;
    host::TelnetCodec by_span;
    std::vector<std::uint8_t> ignored;
    for (host::TelnetCodec* codec : {&by_byte, &by_span}) {
      codec->start(ignored);
      if (binary) codec->decode(as_bytes(bytes({IAC, DO, BINARY})), ignored, ignored);
    }
    std::vector<std::uint8_t> one_by_one;
    for (const char c : stream) by_byte.encode(as_bytes(std::string(1, c)), one_by_one);
    std::vector<std::uint8_t> in_spans;
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t length = std::min(stream.size() - at, std::size_t{random() % 40});
      by_span.encode(as_bytes(stream.substr(at, length)), in_spans);
      at += length;
    }
    EXPECT_EQ(in_spans, one_by_one) << (binary ? "binary" : "before binary");
  }
}

// RFC 1143: one request from each state an option can be in (reached by the requests
// before it, after the offers), and the one answer it brings, or none.
struct QCase {
  const char* name;
  std::string before;  // requests that bring the option into its state
  std::string request;
  std::string reply;
  bool local_after;   // ECHO (or BINARY, for the client's side) in effect afterwards
  bool remote_after;  // BINARY on the client's side afterwards
};

void PrintTo(const QCase& c, std::ostream* out) { *out << c.name; }

class TelnetQMethod : public testing::TestWithParam<QCase> {};

TEST_P(TelnetQMethod, AnswersOnlyAChangeOfState) {
  const QCase& c = GetParam();
  host::TelnetCodec codec;
  std::vector<std::uint8_t> ignored;
  codec.start(ignored);
  codec.decode(as_bytes(c.before), ignored, ignored);
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> replies;
  codec.decode(as_bytes(c.request), data, replies);
  EXPECT_EQ(std::string(replies.begin(), replies.end()), c.reply);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(codec.local_enabled(ECHO_), c.local_after);
  EXPECT_EQ(codec.remote_enabled(BINARY), c.remote_after);
}

INSTANTIATE_TEST_SUITE_P(
    Telnet, TelnetQMethod,
    testing::Values(
        // The server's ECHO: WANTYES after the offer.
        QCase{"wantyes_do", "", bytes({IAC, DO, ECHO_}), "", true, false},
        QCase{"wantyes_dont", "", bytes({IAC, DONT, ECHO_}), "", false, false},
        // YES.
        QCase{"yes_do", bytes({IAC, DO, ECHO_}), bytes({IAC, DO, ECHO_}), "", true, false},
        QCase{"yes_dont", bytes({IAC, DO, ECHO_}), bytes({IAC, DONT, ECHO_}),
              bytes({IAC, WONT, ECHO_}), false, false},
        // NO.
        QCase{"no_dont", bytes({IAC, DONT, ECHO_}), bytes({IAC, DONT, ECHO_}), "", false, false},
        QCase{"no_do_agreed", bytes({IAC, DONT, ECHO_}), bytes({IAC, DO, ECHO_}),
              bytes({IAC, WILL, ECHO_}), true, false},
        // The client's BINARY: WANTYES after DO BINARY, then YES and NO.
        QCase{"client_wantyes_will", "", bytes({IAC, WILL, BINARY}), "", false, true},
        QCase{"client_wantyes_wont", "", bytes({IAC, WONT, BINARY}), "", false, false},
        QCase{"client_yes_will", bytes({IAC, WILL, BINARY}), bytes({IAC, WILL, BINARY}), "", false,
              true},
        QCase{"client_yes_wont", bytes({IAC, WILL, BINARY}), bytes({IAC, WONT, BINARY}),
              bytes({IAC, DONT, BINARY}), false, false},
        QCase{"client_no_wont", bytes({IAC, WONT, BINARY}), bytes({IAC, WONT, BINARY}), "", false,
              false},
        QCase{"client_no_will_agreed", bytes({IAC, WONT, BINARY}), bytes({IAC, WILL, BINARY}),
              bytes({IAC, DO, BINARY}), false, true},
        // An option the server does not do: refused once, and a disable of it is no change.
        QCase{"unknown_do_refused", "", bytes({IAC, DO, NAWS}), bytes({IAC, WONT, NAWS}), false,
              false},
        QCase{"unknown_do_again", bytes({IAC, DO, NAWS}), bytes({IAC, DO, NAWS}), "", false, false},
        QCase{"unknown_dont", "", bytes({IAC, DONT, NAWS}), "", false, false},
        QCase{"client_echo_refused", "", bytes({IAC, WILL, ECHO_}), bytes({IAC, DONT, ECHO_}),
              false, false},
        // ECHO turned back on as often as a client may: the next time it is refused, once.
        QCase{"turned_on_too_often",
              bytes({IAC, DO, ECHO_, IAC, DONT, ECHO_, IAC, DO, ECHO_, IAC, DONT, ECHO_,
                     IAC, DO, ECHO_, IAC, DONT, ECHO_, IAC, DO, ECHO_, IAC, DONT, ECHO_}),
              bytes({IAC, DO, ECHO_, IAC, DO, ECHO_}), bytes({IAC, WONT, ECHO_}), false, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A peer that repeats DONT ECHO, DO ECHO for a megabyte (each a change of state) gets a
// few answers, not one per request; the loop ends with ECHO off, and data still passes.
TEST(TelnetFlood, TogglingAnOptionGetsBoundedAnswers) {
  host::TelnetCodec codec;
  std::vector<std::uint8_t> out;
  codec.start(out);
  const std::string pair = bytes({IAC, DONT, ECHO_, IAC, DO, ECHO_});
  std::string flood;
  while (flood.size() < (1u << 20)) flood += pair;
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> replies;
  codec.decode(as_bytes(flood), data, replies);
  // The first DONT refuses the offer (no answer); each DO turns ECHO on again until the
  // client has done so max_turns_on times; then a disable and the one refusal.
  std::string expected = bytes({IAC, WILL, ECHO_});
  for (int i = 1; i < host::TelnetCodec::max_turns_on; ++i) {
    expected += bytes({IAC, WONT, ECHO_, IAC, WILL, ECHO_});
  }
  expected += bytes({IAC, WONT, ECHO_, IAC, WONT, ECHO_});
  EXPECT_EQ(std::string(replies.begin(), replies.end()), expected);
  EXPECT_FALSE(codec.local_enabled(ECHO_));
  replies.clear();
  codec.decode(as_bytes(flood + "ok"), data, replies);
  EXPECT_TRUE(replies.empty());
  EXPECT_EQ(std::string(data.begin(), data.end()), "ok");
}

// Every request for every option, each side, many times over: all the answers together
// stay within the codec's stated bound.
TEST(TelnetFlood, EveryRequestForEveryOptionStaysWithinTheBound) {
  host::TelnetCodec codec;
  std::vector<std::uint8_t> out;
  codec.start(out);
  std::string requests;
  for (int option = 0; option < 256; ++option) {
    for (const int verb : {DO, DONT, WILL, WONT}) requests += bytes({IAC, verb, option});
  }
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> replies;
  for (int round = 0; round < 20; ++round) codec.decode(as_bytes(requests), data, replies);
  EXPECT_LE(replies.size(), host::TelnetCodec::max_reply_bytes);
  EXPECT_TRUE(data.empty());
  // The last round changed nothing any more.
  const std::size_t before = replies.size();
  codec.decode(as_bytes(requests), data, replies);
  EXPECT_EQ(replies.size(), before);
}

// An SB that never ends swallows what follows, and holds none of it: a megabyte of it
// brings no data and no answer, and the next IAC SE gives the call back.
TEST(TelnetFlood, EndlessSubnegotiationHoldsNothing) {
  host::TelnetCodec codec;
  std::vector<std::uint8_t> out;
  codec.start(out);
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> replies;
  codec.decode(as_bytes(bytes({IAC, SB, TTYPE})), data, replies);
  const std::string filler(64 * 1024, 'x');
  for (int i = 0; i < 16; ++i) codec.decode(as_bytes(filler), data, replies);
  EXPECT_TRUE(data.empty());
  EXPECT_TRUE(replies.empty());
  codec.decode(as_bytes(bytes({IAC, SE}) + "back"), data, replies);
  EXPECT_EQ(std::string(data.begin(), data.end()), "back");
}

}  // namespace
