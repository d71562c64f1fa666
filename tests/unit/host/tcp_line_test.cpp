// TCP-LISTEN and TCP: waiting for one caller, every byte passed raw, carrier with the
// connection and DSR/CTS on, one call and no other after it, telnet with Debian's telnet
// client, the back-pressure of a caller that does not read, and DTR held low hanging up.
#include "host/lines/tcp_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host/open_line.h"
#include "host/real_clock.h"
#include "line_test_support.h"
#include "tests/support/virtual_clock.h"

namespace {

using namespace line_tests;
using namespace std::chrono_literals;

// A client socket connected to 127.0.0.1:port; `receive_buffer` shrinks its window.
int connect_client(std::uint16_t port, int receive_buffer = 0) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (receive_buffer > 0) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A listening socket of the test's on 127.0.0.1, any port.
int listen_socket(std::uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(fd, 1);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

std::string printed(std::FILE* messages) {
  std::fflush(messages);
  std::rewind(messages);
  std::string text;
  for (int c = 0; (c = std::fgetc(messages)) != EOF;) text += static_cast<char>(c);
  return text;
}

constexpr pc::ModemLines connected{true, true, true, false};
constexpr pc::ModemLines waiting{false, true, true, false};

template <class Clock>
class ListenLine : public testing::Test {
 protected:
  void open(const std::string& options = {}) {
    messages_ = std::tmpfile();
    line_ = host::open_line("TCP-LISTEN:0" + options, clock_, "COM1", messages_);
    auto* tcp = dynamic_cast<host::TcpLine*>(line_.get());
    ASSERT_NE(tcp, nullptr) << printed(messages_);
    port_ = tcp->local_port();
  }
  void TearDown() override {
    line_.reset();
    for (int fd : clients_) close(fd);
    if (messages_ != nullptr) std::fclose(messages_);
  }
  int client(int receive_buffer = 0) {
    clients_.push_back(connect_client(port_, receive_buffer));
    return clients_.back();
  }
  bool carrier() const { return line_->modem_lines().dcd; }

  Clock clock_;
  std::FILE* messages_ = nullptr;
  std::unique_ptr<host::HostLine> line_;
  std::uint16_t port_ = 0;
  std::vector<int> clients_;
};

using RealListen = ListenLine<host::RealClock>;

TEST_F(RealListen, WaitsForACallerAndPassesEveryByte) {
  open();
  EXPECT_EQ(printed(messages_),
            "ompair: COM1 waits for a caller on 127.0.0.1:" + std::to_string(port_) + "\n");
  EXPECT_EQ(line_->modem_lines(), waiting);
  const int caller = client();
  EXPECT_EQ(line_->wait_for_caller(), host::CallerWait::connected);
  EXPECT_EQ(line_->modem_lines(), connected);

  const std::string in = "a\r" + bytes({0}) + "b\r\n" + bytes({0xFF, 0xFF});
  write_all(caller, in);
  EXPECT_EQ(receive_bytes(*line_, in.size()), in);
  send_text(*line_, "\xFF\r");
  EXPECT_EQ(read_bytes(caller, 2, *line_), "\xFF\r");
}

// Pumps `line` through many idle waits: long enough for a connection that came to be
// taken and for carrier to come back, were the line to let it.
void pump_a_while(host::HostLine& line) {
  int pumps = 0;
  pump_until(line, [&] { return ++pumps > 30 || line.modem_lines().dcd; });
}

// The line carries one call: from the moment its caller is connected nobody else can
// connect, and once that caller has gone carrier stays off.
TEST_F(RealListen, CarriesOneCallAndTakesNoOther) {
  open();
  const int caller = client();
  ASSERT_GE(caller, 0);
  ASSERT_EQ(line_->wait_for_caller(), host::CallerWait::connected);
  EXPECT_EQ(line_->modem_lines(), connected);
  EXPECT_LT(connect_client(port_), 0) << "a second caller while the first is on";

  close(caller);
  clients_.clear();
  EXPECT_TRUE(pump_until(*line_, [&] { return !carrier(); }));
  EXPECT_EQ(line_->modem_lines(), waiting);
  const int after = connect_client(port_);
  pump_a_while(*line_);
  EXPECT_FALSE(carrier());
  if (after >= 0) {
    std::string got;
    read_available(after, got);
    EXPECT_EQ(got, "") << "the call reached a later connection";
    close(after);
  }
  EXPECT_LT(after, 0) << "a caller after the first has gone";
  EXPECT_EQ(line_->wait_for_caller(), host::CallerWait::no_caller);
}

// A caller that stops reading: the transmitter is held busy, and when the caller reads
// again every byte arrives, in order.
TEST_F(RealListen, FullSocketHoldsTheTransmitterAndLosesNothing) {
  open();
  const int caller = client(4096);
  ASSERT_EQ(line_->wait_for_caller(), host::CallerWait::connected);
  const auto pattern = [](std::size_t i) { return static_cast<char>('0' + i % 61); };
  std::size_t sent = 0;
  constexpr std::size_t limit = 256u << 20;  // a guard: some kernel buffer holds less
  while (sent < limit) {
    line_->pump();
    if (!line_->can_send()) break;
    std::string chunk(1024, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = pattern(sent + i);
    ASSERT_EQ(send_text(*line_, chunk), chunk.size());
    sent += chunk.size();
  }
  ASSERT_FALSE(line_->can_send());
  EXPECT_EQ(send_text(*line_, "x"), 0u);  // refused, not dropped
  EXPECT_FALSE(line_->send_drained());

  const std::string got = read_bytes(caller, sent, *line_);
  ASSERT_EQ(got.size(), sent);
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != pattern(i)) FAIL() << "byte " << i << " differs";
  }
  EXPECT_TRUE(line_->can_send());
  EXPECT_TRUE(line_->send_drained());
}

// Telnet and UTF-8 together: the offers first, UTF-8 inside the telnet stream both ways.
TEST_F(RealListen, TelnetOffersThenUtf8BothWays) {
  open(",telnet,utf8");
  const int caller = client();
  ASSERT_EQ(line_->wait_for_caller(), host::CallerWait::connected);
  const std::string offers = bytes({0xFF, 0xFB, 1, 0xFF, 0xFB, 3, 0xFF, 0xFB, 0, 0xFF, 0xFD, 0});
  EXPECT_EQ(read_bytes(caller, offers.size(), *line_), offers);
  // The client agrees to everything (nothing to answer) and types "é" and Enter.
  write_all(caller,
            bytes({0xFF, 0xFD, 1, 0xFF, 0xFD, 3, 0xFF, 0xFD, 0, 0xFF, 0xFB, 0}) + "\u00E9\r\n");
  EXPECT_EQ(receive_bytes(*line_, 2), "\x82\r");
  send_text(*line_, "\xC9\xFF");
  EXPECT_EQ(read_bytes(caller, 5, *line_), "\u2554\u00A0");
}

// Debian's telnet client: its negotiation and its Enter leak nothing into the data, and a
// data FFh reaches its screen as one FFh (code page 437 asked for, whatever the terminal
// type it gives). Closing it is a lost carrier.
TEST_F(RealListen, TelnetWithARealClient) {
  if (access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/telnet";
  open(",telnet,cp437");
  int to_client[2];
  int from_client[2];
  ASSERT_EQ(pipe(to_client), 0);
  ASSERT_EQ(pipe(from_client), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(to_client[0], 0);
    dup2(from_client[1], 1);
    dup2(from_client[1], 2);
    const std::string port = std::to_string(port_);
    execl("/usr/bin/telnet", "telnet", "127.0.0.1", port.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(to_client[0]);
  close(from_client[1]);
  ASSERT_EQ(line_->wait_for_caller(), host::CallerWait::connected);

  write_all(to_client[1], "hello\r");
  EXPECT_EQ(receive_bytes(*line_, 6), "hello\r");
  send_text(*line_,
            "A\xFF"
            "B\r\n");
  const std::string screen_end =
      "A\xFF"
      "B\r\n";
  std::string screen;
  EXPECT_TRUE(pump_until(
      *line_,
      [&] {
        read_available(from_client[0], screen);
        return screen.find(screen_end) != std::string::npos;
      },
      from_client[0]))
      << screen;
  EXPECT_EQ(take_received(*line_), "");  // no stray bytes from the negotiation

  kill(child, SIGTERM);
  EXPECT_TRUE(pump_until(*line_, [&] { return !carrier(); }));
  waitpid(child, nullptr, 0);
  close(to_client[1]);
  close(from_client[0]);
}

// DTR as the UART drives it, with the machine's time, against a connected caller.
struct DtrStep {
  bool dtr;
  std::chrono::milliseconds then_wait;
  bool pump;  // the machine pumps the line after the wait
};

struct DtrCase {
  const char* name;
  std::vector<DtrStep> steps;
  bool hung_up;
};

void PrintTo(const DtrCase& c, std::ostream* out) { *out << c.name; }

class DtrDrop : public ListenLine<testing_support::VirtualClock>,
                public testing::WithParamInterface<DtrCase> {};

TEST_P(DtrDrop, HangsUpAfterFiftyMilliseconds) {
  open();
  const int caller = client();
  ASSERT_EQ(line_->wait_for_caller(), host::CallerWait::connected);
  for (const auto& step : GetParam().steps) {
    line_->set_dtr(step.dtr);
    clock_.advance(step.then_wait);
    if (step.pump) line_->pump();
  }
  line_->pump();
  EXPECT_EQ(!carrier(), GetParam().hung_up);
  EXPECT_EQ(at_end(caller), GetParam().hung_up);
  // After a hang-up DTR is raised again, as the port's next call set-up would: still no
  // one can connect, and carrier stays off.
  line_->set_dtr(true);
  const int after = connect_client(port_);
  if (after >= 0) clients_.push_back(after);
  pump_a_while(*line_);
  EXPECT_EQ(!carrier(), GetParam().hung_up);
  EXPECT_LT(after, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tcp, DtrDrop,
    testing::Values(
        DtrCase{"held_low", {{true, 0ms, true}, {false, 51ms, true}}, true},
        DtrCase{
            "short_pulse", {{true, 0ms, true}, {false, 30ms, true}, {true, 1000ms, true}}, false},
        // Low long enough though no pump saw it low: still a hang-up.
        DtrCase{"long_pulse_unseen",
                {{true, 0ms, false}, {false, 80ms, false}, {true, 0ms, false}},
                true},
        DtrCase{"starts_low", {{false, 1000ms, true}}, false},
        DtrCase{"starts_low_then_raised", {{false, 1000ms, true}, {true, 1000ms, true}}, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(DtrDeadline, EndsTheIdleWaitWhenTheHangUpIsDue) {
  testing_support::VirtualClock clock;
  std::uint16_t port = 0;
  const int server = listen_socket(port);
  auto line = host::open_line("TCP:127.0.0.1:" + std::to_string(port), clock, "COM1", stderr);
  EXPECT_EQ(line->next_event(), std::nullopt);
  line->set_dtr(true);
  line->set_dtr(false);
  ASSERT_TRUE(line->next_event());
  EXPECT_GT(*line->next_event(), clock.now() + 50ms);
  EXPECT_LE(*line->next_event(), clock.now() + 51ms);
  close(server);
}

// Calling out: connected when the line is opened; the peer's close is carrier off.
TEST(TcpConnect, CallsOutAndEndsWithThePeer) {
  host::RealClock clock;
  std::uint16_t port = 0;
  const int server = listen_socket(port);
  auto line = host::open_line("TCP:127.0.0.1:" + std::to_string(port), clock, "COM1", stderr);
  EXPECT_EQ(line->modem_lines(), connected);
  EXPECT_EQ(line->wait_for_caller(), host::CallerWait::connected);
  const int peer = accept(server, nullptr, nullptr);
  send_text(*line, "dial");
  EXPECT_EQ(read_bytes(peer, 4, *line), "dial");
  close(peer);
  EXPECT_TRUE(pump_until(*line, [&] { return !line->modem_lines().dcd; }));
  close(server);
}

}  // namespace
