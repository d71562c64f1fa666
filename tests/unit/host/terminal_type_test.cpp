// The caller's terminal on a telnet line: the terminal-type question (RFC 1091) and its
// answers, the names by code page, a client that cycles through names or never stops, one
// that refuses or does not answer; the window size (RFC 1073) with FFh doubled in it. Then
// the line: the door's output held until the code page is chosen, by an answer or by the
// wait's end on the machine's clock (also while the door idles), the caller's early keys
// decoded in the code page chosen, and the options that force one.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/line_address.h"
#include "host/lines/handed_line.h"
#include "host/lines/telnet.h"
#include "host/lines/terminal_names.h"
#include "host/lines/wire.h"
#include "host/lines/wire_line.h"
#include "line_test_support.h"
#include "platform/machine.h"
#include "tests/support/virtual_clock.h"

namespace {

using line_tests::bytes;
using line_tests::read_available;
using line_tests::SocketPair;
using line_tests::write_all;
using pc::CodePage;
namespace t = host::telnet;
using namespace std::chrono_literals;

constexpr int IAC = t::iac, WILL = t::will, WONT = t::wont, DO = t::do_, SB = t::sb, SE = t::se;
constexpr int TTYPE = t::terminal_type, NAWS = t::naws;

const std::string send_request = bytes({IAC, SB, TTYPE, t::send, IAC, SE});

std::string is_answer(const std::string& name) {
  return bytes({IAC, SB, TTYPE, t::is}) + name + bytes({IAC, SE});
}

std::vector<std::uint8_t> as_bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A codec that asks for the terminal, and the client's side of the exchange.
struct Exchange {
  host::TelnetCodec codec;
  std::string replies;
  std::string data;

  Exchange() {
    std::vector<std::uint8_t> offers;
    codec.start(offers, true);
  }
  void client_sends(const std::string& in) {
    std::vector<std::uint8_t> d;
    std::vector<std::uint8_t> r;
    codec.decode(as_bytes(in), d, r);
    replies.append(r.begin(), r.end());
    data.append(d.begin(), d.end());
  }
  // How many terminal-type requests the replies hold.
  std::size_t requests() const {
    std::size_t n = 0;
    for (auto at = replies.find(send_request); at != std::string::npos;
         at = replies.find(send_request, at + 1)) {
      ++n;
    }
    return n;
  }
};

// A client that agrees to TERMINAL-TYPE and gives its names one per request: after the
// last it gives the last again (RFC 1091), or starts over (`wraps`), or makes up a new one
// every time (`endless`).
struct NameCase {
  const char* name;
  std::vector<std::string> names;
  std::optional<CodePage> code_page;  // as settled
  std::size_t requests;
  const char* settled_name;
  bool wraps = false;
  bool endless = false;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class TerminalNames : public testing::TestWithParam<NameCase> {};

TEST_P(TerminalNames, SettleTheCodePage) {
  const NameCase& c = GetParam();
  Exchange x;
  x.client_sends(bytes({IAC, WILL, TTYPE}));
  std::size_t answered = 0;
  while (answered < x.requests() && answered < 50) {
    std::string name;
    if (c.endless) {
      name = "term" + std::to_string(answered);
    } else if (c.wraps) {
      name = c.names[answered % c.names.size()];
    } else {
      name = c.names[std::min(answered, c.names.size() - 1)];
    }
    ++answered;
    x.client_sends(is_answer(name));
  }
  EXPECT_TRUE(x.codec.terminal_settled());
  EXPECT_EQ(x.codec.terminal_code_page(), c.code_page);
  EXPECT_EQ(x.requests(), c.requests);
  EXPECT_EQ(x.codec.terminal_name(), c.settled_name);
  EXPECT_EQ(x.replies, [&] {
    std::string expected;
    for (std::size_t i = 0; i < c.requests; ++i) expected += send_request;
    return expected;
  }());
  EXPECT_EQ(x.data, "");
}

const auto cp437 = CodePage::cp437;
const auto utf8 = CodePage::utf8;

INSTANTIATE_TEST_SUITE_P(
    Telnet, TerminalNames,
    testing::Values(
        NameCase{"SyncTERM", {"SyncTERM"}, cp437, 1, "SyncTERM"},
        NameCase{"AnsiBbs", {"ANSI-BBS"}, cp437, 1, "ANSI-BBS"},
        NameCase{"Ansi", {"ansi"}, cp437, 1, "ansi"},
        NameCase{"NetRunner", {"NetRunner"}, cp437, 1, "NetRunner"},
        NameCase{"Qodem", {"qodem"}, cp437, 1, "qodem"},
        NameCase{"Pcansi", {"PCANSI-25"}, cp437, 1, "PCANSI-25"},
        NameCase{"Scoansi", {"scoansi"}, cp437, 1, "scoansi"},
        NameCase{"Xterm256color", {"XTERM-256COLOR"}, utf8, 1, "XTERM-256COLOR"},
        NameCase{"Screen", {"screen"}, utf8, 1, "screen"},
        NameCase{"Tmux256color", {"tmux-256color"}, utf8, 1, "tmux-256color"},
        NameCase{"Vt100", {"VT100"}, utf8, 1, "VT100"},
        NameCase{"Linux", {"LINUX"}, utf8, 1, "LINUX"},
        NameCase{"PuTTY", {"PuTTY"}, utf8, 1, "PuTTY"},
        NameCase{"RxvtUnicode", {"rxvt-unicode"}, utf8, 1, "rxvt-unicode"},
        // Not known: asked once more; the same name again ends the list, and a terminal that
        // names itself but is no BBS terminal is taken for UTF-8.
        NameCase{"Unknown", {"alacritty"}, utf8, 2, "alacritty"},
        // Names close to known ones are not taken for them.
        NameCase{"AnsiLookalike", {"ansi-color"}, utf8, 2, "ansi-color"},
        NameCase{"LinuxLookalike", {"linux2"}, utf8, 2, "linux2"},
        // Cycling: the first known name settles it.
        NameCase{"CyclesToAKnownName", {"network", "dec-vt", "vt220", "ansi"}, utf8, 3, "vt220"},
        NameCase{"CyclesToTheLastAgain", {"foo", "bar", "baz"}, utf8, 4, "foo"},
        NameCase{"CyclesBackToTheFirst", {"foo", "bar", "baz"}, utf8, 4, "foo", true},
        // A client that never repeats itself is asked a bounded number of times.
        NameCase{"EndlessNames",
                 {},
                 utf8,
                 static_cast<std::size_t>(host::TelnetCodec::max_terminal_asks),
                 "term0",
                 false,
                 true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TerminalQuestion, OffersAskForTypeAndWindow) {
  host::TelnetCodec codec;
  std::vector<std::uint8_t> offers;
  codec.start(offers, true);
  EXPECT_EQ(std::string(offers.begin(), offers.end()),
            bytes({IAC, WILL, t::echo, IAC, WILL, t::suppress_go_ahead, IAC, WILL, t::binary, IAC,
                   DO, t::binary, IAC, DO, TTYPE, IAC, DO, NAWS}));
  EXPECT_FALSE(codec.terminal_settled());  // no answer yet
}

TEST(TerminalQuestion, RefusalSettlesWithNoName) {
  Exchange x;
  x.client_sends(bytes({IAC, WONT, TTYPE}));
  EXPECT_TRUE(x.codec.terminal_settled());
  EXPECT_EQ(x.codec.terminal_code_page(), std::nullopt);
  EXPECT_EQ(x.replies, "");
}

// A name that settles the question is the last word: names given after it change nothing.
TEST(TerminalQuestion, NamesAfterTheSettlingOneChangeNothing) {
  Exchange x;
  x.client_sends(bytes({IAC, WILL, TTYPE}) + is_answer("xterm"));
  EXPECT_EQ(x.codec.terminal_code_page(), CodePage::utf8);
  x.client_sends(is_answer("ansi"));
  EXPECT_EQ(x.codec.terminal_code_page(), CodePage::utf8);
  EXPECT_EQ(x.requests(), 1u);
}

// Names are kept to their first 40 characters, whatever the client sends.
TEST(TerminalQuestion, LongNameIsCut) {
  Exchange x;
  x.client_sends(bytes({IAC, WILL, TTYPE}));
  x.client_sends(is_answer("xterm" + std::string(10000, 'z')));
  EXPECT_EQ(x.codec.terminal_code_page(), CodePage::utf8);
  EXPECT_EQ(x.codec.terminal_name().size(), host::TelnetCodec::max_terminal_name);
}

TEST(TerminalQuestion, WithoutAskingBothOptionsAreRefused) {
  host::TelnetCodec codec;
  std::vector<std::uint8_t> offers;
  codec.start(offers);
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> replies;
  codec.decode(as_bytes(bytes({IAC, WILL, TTYPE, IAC, WILL, NAWS}) + is_answer("xterm") +
                        bytes({IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE})),
               data, replies);
  EXPECT_EQ(std::string(replies.begin(), replies.end()),
            bytes({IAC, t::dont, TTYPE, IAC, t::dont, NAWS}));
  EXPECT_TRUE(codec.terminal_settled());
  EXPECT_EQ(codec.terminal_code_page(), std::nullopt);
  EXPECT_EQ(codec.columns(), 0);
}

// The window size, each value two bytes with a data FFh doubled; the same fed byte by
// byte; the last report counts; a report of the wrong length is ignored.
struct WindowCase {
  const char* name;
  std::string reports;
  std::uint16_t columns;
  std::uint16_t rows;
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class WindowSize : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowSize, FromNaws) {
  const WindowCase& c = GetParam();
  const std::string in = bytes({IAC, WILL, NAWS}) + c.reports;
  Exchange whole;
  whole.client_sends(in);
  EXPECT_EQ(whole.codec.columns(), c.columns);
  EXPECT_EQ(whole.codec.rows(), c.rows);
  Exchange singles;
  for (const char ch : in) singles.client_sends(std::string(1, ch));
  EXPECT_EQ(singles.codec.columns(), c.columns);
  EXPECT_EQ(singles.codec.rows(), c.rows);
  EXPECT_EQ(whole.data, "");
  EXPECT_EQ(whole.replies, "");
}

INSTANTIATE_TEST_SUITE_P(
    Telnet, WindowSize,
    testing::Values(WindowCase{"Plain", bytes({IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE}), 80, 24},
                    WindowCase{"FfDoubled",
                               bytes({IAC, SB, NAWS, 0, IAC, IAC, 1, IAC, IAC, IAC, SE}), 255, 511},
                    WindowCase{"LastCounts",
                               bytes({IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE, IAC, SB, NAWS, 0, 132,
                                      0, 50, IAC, SE}),
                               132, 50},
                    WindowCase{"WrongLength", bytes({IAC, SB, NAWS, 0, 80, 0, IAC, SE}), 0, 0},
                    WindowCase{"CutByACommand", bytes({IAC, SB, NAWS, 0, 80, 0, 24, IAC, t::nop}),
                               0, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// --- The line -----------------------------------------------------------------------------

const std::string offers_asking =
    bytes({IAC, WILL, t::echo, IAC, WILL, t::suppress_go_ahead, IAC, WILL, t::binary, IAC, DO,
           t::binary, IAC, DO, TTYPE, IAC, DO, NAWS});
const std::string offers_forced = offers_asking.substr(0, 12);

// A telnet wire whose code page follows the terminal, on a socketpair, on a virtual clock.
struct FollowingWire {
  testing_support::VirtualClock clock;
  SocketPair pair;
  host::Wire wire{host::WireCoding{true, false, false, true}, &clock};

  FollowingWire() { wire.connect(pair.line_end(), pair.line_end()); }
  void send(const std::string& text) {
    wire.send({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
  // Pumps and writes what is held: what the caller has read since.
  std::string caller_reads() {
    wire.pump();
    wire.write_held();
    return pair.received();
  }
  std::string door_receives() {
    std::string got;
    std::array<std::uint8_t, 256> buffer{};
    while (const std::size_t n = wire.receive(buffer)) {
      got.append(reinterpret_cast<const char*>(buffer.data()), n);
    }
    return got;
  }
};

// The door's box corner and the caller's "é" typed before the answer, by what the
// terminal answers: the corner reaches it in the code page chosen, and so is the key read.
struct AnswerCase {
  const char* name;
  std::string answer;  // after WILL TERMINAL-TYPE; empty: the client never answers
  std::string corner;  // what the caller gets for C9h
  std::string key;     // what the door reads for the caller's C3h A9h
  CodePage code_page;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class CodePageChoice : public testing::TestWithParam<AnswerCase> {};

TEST_P(CodePageChoice, OutputWaitsForTheAnswer) {
  const AnswerCase& c = GetParam();
  FollowingWire w;
  w.send("\xC9");
  EXPECT_EQ(w.caller_reads(), offers_asking);  // the offers, and the corner held
  write_all(w.pair.peer(), "\xC3\xA9");
  if (!c.answer.empty()) {
    write_all(w.pair.peer(), bytes({IAC, WILL, TTYPE}));
    EXPECT_EQ(w.caller_reads(), send_request);
    EXPECT_EQ(w.door_receives(), "");  // the key held too
    write_all(w.pair.peer(), is_answer(c.answer));
  } else {
    EXPECT_EQ(w.caller_reads(), "");
    w.clock.advance(host::Wire::terminal_wait - 1ms);
    EXPECT_EQ(w.caller_reads(), "");
    EXPECT_TRUE(w.wire.choosing_code_page());
    w.clock.advance(1ms);
  }
  EXPECT_EQ(w.caller_reads(), c.corner);
  EXPECT_FALSE(w.wire.choosing_code_page());
  EXPECT_EQ(w.door_receives(), c.key);
  EXPECT_EQ(w.wire.terminal().code_page, c.code_page);
  // From now on output goes at once, in the same code page.
  w.send("\xBB");
  EXPECT_EQ(w.caller_reads(), c.code_page == CodePage::utf8 ? "\u2557" : "\xBB");
}

INSTANTIATE_TEST_SUITE_P(
    Wire, CodePageChoice,
    testing::Values(AnswerCase{"Xterm", "xterm", "\u2554", "\x82", CodePage::utf8},
                    AnswerCase{"AnsiBbs", "ansi-bbs", "\xC9", "\xC3\xA9", CodePage::cp437},
                    AnswerCase{"NoAnswer", "", "\xC9", "\xC3\xA9", CodePage::cp437}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A client that refuses TERMINAL-TYPE gets code page 437 at once; its window size shows.
TEST(CodePageChoice, RefusalChoosesAtOnceAndTheWindowShows) {
  FollowingWire w;
  w.send("\xC9");
  EXPECT_EQ(w.caller_reads(), offers_asking);
  write_all(w.pair.peer(),
            bytes({IAC, WONT, TTYPE, IAC, WILL, NAWS, IAC, SB, NAWS, 0, 100, 0, 40, IAC, SE}));
  EXPECT_EQ(w.caller_reads(), "\xC9");
  EXPECT_EQ(w.wire.terminal(), (pc::LineTerminal{CodePage::cp437, 100, 40}));
}

// utf8 and cp437 force the code page: nothing is asked and nothing waits. Only a telnet
// line asks.
struct ForcedCase {
  const char* name;
  host::LineOptions options;
  bool follows;
  std::string offers;
  std::string corner;
};

void PrintTo(const ForcedCase& c, std::ostream* out) { *out << c.name; }

class ForcedCodePage : public testing::TestWithParam<ForcedCase> {};

TEST_P(ForcedCodePage, NothingAskedNothingWaits) {
  const ForcedCase& c = GetParam();
  const host::WireCoding coding = host::coding_of(c.options, false);
  EXPECT_EQ(coding.follow_terminal, c.follows);
  testing_support::VirtualClock clock;
  SocketPair pair;
  host::Wire wire(coding, &clock);
  wire.connect(pair.line_end(), pair.line_end());
  wire.send({reinterpret_cast<const std::uint8_t*>("\xC9"), 1});
  wire.pump();
  wire.write_held();
  EXPECT_EQ(pair.received(), c.offers + c.corner);
}

INSTANTIATE_TEST_SUITE_P(
    Wire, ForcedCodePage,
    testing::Values(
        ForcedCase{"TelnetUtf8", {.telnet = true, .utf8 = true}, false, offers_forced, "\u2554"},
        ForcedCase{"TelnetCp437", {.telnet = true, .cp437 = true}, false, offers_forced, "\xC9"},
        ForcedCase{"RawUtf8", {.utf8 = true}, false, "", "\u2554"},
        ForcedCase{"Raw", {}, false, "", "\xC9"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A door that sent its title and idles at a prompt: the machine's waits run to their
// deadlines with no descriptor ready, and the held title still leaves when the wait for
// the answer is over.
TEST(CodePageChoice, IdleDoorsOutputLeavesAtTheWaitsEnd) {
  testing_support::VirtualClock clock;
  pc::Machine machine(clock);
  SocketPair pair;
  auto opened =
      host::HandedLine::open_fd(pair.release_line_end(), host::LineOptions{.telnet = true}, clock);
  ASSERT_TRUE(opened.line) << opened.error;
  host::HandedLine& line = *opened.line;
  line.set_quiet_hint(machine);
  machine.add_endpoint(line);
  line.send({reinterpret_cast<const std::uint8_t*>("title"), 5});
  machine.delay_ms(100);
  EXPECT_EQ(pair.received(), offers_asking);
  machine.delay_ms(static_cast<unsigned>(host::Wire::terminal_wait.count()));
  EXPECT_EQ(pair.received(), "title");
  machine.remove_endpoint(line);
}

}  // namespace
