// A telnet caller who floods the door with negotiation and never reads: what waits for the
// caller stays within its bounds, reading stops while the answers back up (the kernel and
// TCP's flow control hold the caller), and once the caller reads, every byte of the door's
// output and everything typed after the flood still arrives, in order.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "host/lines/tcp_line.h"
#include "host/lines/wire.h"
#include "host/lines/wire_line.h"
#include "host/open_line.h"
#include "host/real_clock.h"
#include "line_test_support.h"

namespace {

using namespace line_tests;
namespace t = host::telnet;

// What a peer read, as a telnet client takes it apart: the data, and each command.
struct Decoded {
  std::string data;
  std::multiset<std::pair<int, int>> commands;  // verb, option
};

Decoded decode_stream(const std::string& stream) {
  Decoded out;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(stream[i]);
    if (byte != t::iac) {
      out.data += stream[i];
    } else if (i + 1 < stream.size() && static_cast<std::uint8_t>(stream[i + 1]) == t::iac) {
      out.data += stream[++i];
    } else if (i + 2 < stream.size()) {
      out.commands.insert(
          {static_cast<std::uint8_t>(stream[i + 1]), static_cast<std::uint8_t>(stream[i + 2])});
      i += 2;
    }
  }
  return out;
}

// Writes as much of `text` from `done` on as the socket takes now.
void write_some(int fd, const std::string& text, std::size_t& done) {
  while (done < text.size()) {
    const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_DONTWAIT);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The most that may wait unsent when the door itself sends nothing: answers only.
constexpr std::size_t reply_bound = host::Wire::reply_high_water + 2;

// A caller on TCP-LISTEN with telnet sends a megabyte of DONT ECHO, DO ECHO and reads
// nothing; what waits for it never passes the bound. Then it types and reads: the keys
// arrive, and it reads only the offers and a few answers.
TEST(TelnetFlood, TcpCallerWhoNeverReadsFillsNothing) {
  host::RealClock clock;
  std::FILE* messages = std::tmpfile();
  auto line = host::open_line("TCP-LISTEN:0,telnet", clock, "COM1", messages);
  auto* tcp = dynamic_cast<host::TcpLine*>(line.get());
  ASSERT_NE(tcp, nullptr);
  const int caller = socket(AF_INET, SOCK_STREAM, 0);
  const int small = 4096;
  setsockopt(caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(tcp->local_port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(line->wait_for_caller(), host::CallerWait::connected);
  const host::Wire& wire = dynamic_cast<const host::WireLine&>(*line).wire();

  std::string flood;
  while (flood.size() < (1u << 20) + 6)
    flood += bytes({t::iac, t::dont, t::echo, t::iac, t::do_, t::echo});
  std::size_t sent = 0;
  std::size_t most_waiting = 0;
  const bool flooded = pump_until(*line, [&] {
    write_some(caller, flood, sent);
    most_waiting = std::max(most_waiting, wire.unsent());
    return sent == flood.size() || most_waiting > reply_bound;
  });
  EXPECT_LE(most_waiting, reply_bound);
  ASSERT_TRUE(flooded) << sent << " bytes of the flood sent";

  std::string typed = "hello\r\n";
  std::size_t typed_sent = 0;
  std::string stream;
  std::string keys;
  EXPECT_TRUE(pump_until(*line, [&] {
    write_some(caller, typed, typed_sent);
    read_available(caller, stream);
    keys += take_received(*line);
    return keys.size() >= 6;
  }));
  EXPECT_EQ(keys, "hello\r");
  const Decoded got = decode_stream(stream);
  EXPECT_EQ(got.data, "");
  // The offers (with DO TERMINAL-TYPE and DO NAWS, which this caller leaves unanswered),
  // then the first DONT refuses one and the DOs turn ECHO on a few times.
  EXPECT_LE(stream.size(), std::size_t{18 + 3 * 2 * (host::TelnetCodec::max_turns_on + 1)});
  EXPECT_EQ(got.commands.count({t::will, t::echo}),
            1u + static_cast<std::size_t>(host::TelnetCodec::max_turns_on));
  close(caller);
  line.reset();
  std::fclose(messages);
}

// The door's output has backed up (the caller stopped reading) when the caller sends a
// request for every option, then keys: the answers stop reading at their bound, so the
// keys wait in the kernel; once the caller reads, all the output, every answer and then
// the keys arrive.
TEST(TelnetFlood, AnswersThatBackUpStopReadingUntilTheCallerReads) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
  const int door_end = fds[0];
  const int caller = fds[1];
  host::Wire wire{host::WireCoding{true, false, false}};
  wire.connect(door_end, door_end);

  // The door sends until the line takes no more.
  std::string output;
  for (int guard = 0; guard < 100000 && wire.can_send(); ++guard) {
    std::string piece(256, static_cast<char>('a' + guard % 26));
    const std::size_t taken =
        wire.send({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()});
    output += piece.substr(0, taken);
    wire.pump();
  }
  ASSERT_FALSE(wire.can_send());

  std::string requests;
  for (int option = 0; option < 256; ++option) requests += bytes({t::iac, t::do_, option});
  for (int option = 0; option < 256; ++option) requests += bytes({t::iac, t::will, option});
  write_all(caller, requests + "keys");
  for (int i = 0; i < 8; ++i) wire.pump();
  EXPECT_LE(wire.unsent_replies(), reply_bound);
  EXPECT_GE(wire.unsent_replies(), host::Wire::reply_high_water);
  EXPECT_EQ(wire.receivable(), 0u);  // the keys wait behind the answers

  std::string stream;
  std::string keys;
  const auto deadline = std::chrono::steady_clock::now() + deadline_after;
  while (keys.size() < 4 && std::chrono::steady_clock::now() < deadline) {
    read_available(caller, stream);
    wire.pump();
    wire.write_held();
    std::array<std::uint8_t, 64> buffer{};
    const std::size_t n = wire.receive(buffer);
    keys.append(reinterpret_cast<const char*>(buffer.data()), n);
  }
  EXPECT_EQ(keys, "keys");
  while (!wire.drained() && std::chrono::steady_clock::now() < deadline) {
    read_available(caller, stream);
    wire.pump();
    wire.write_held();
  }
  read_available(caller, stream);
  const Decoded got = decode_stream(stream);
  EXPECT_EQ(got.data, output);
  std::multiset<std::pair<int, int>> expected = {
      {t::will, t::echo},
      {t::will, t::suppress_go_ahead},
      {t::will, t::binary},
      {t::do_, t::binary},
      {t::do_, t::suppress_go_ahead}};  // the offers; SGA agreed
  for (int option = 0; option < 256; ++option) {
    if (option != t::echo && option != t::suppress_go_ahead && option != t::binary) {
      expected.insert({t::wont, option});
    }
    if (option != t::suppress_go_ahead && option != t::binary) expected.insert({t::dont, option});
  }
  EXPECT_EQ(got.commands, expected);
  EXPECT_EQ(wire.unsent_replies(), 0u);
  close(door_end);
  close(caller);
}

}  // namespace
