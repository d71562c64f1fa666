// A TCP connection: listening for one caller (TCP-LISTEN) or calling out (TCP).
//   carrier   on while connected; end of input, a reset or EPIPE ends the connection
//   DSR       on
//   CTS       off while the socket takes nothing and kilobytes wait for it (a caller who
//             stops reading), on again when they have gone down to half
//   DTR       low for longer than 50 ms (DtrWatch) hangs up: shutdown and close
//   listen    binds host:port with SO_REUSEADDR (127.0.0.1 unless a host is given), the
//             program waits for the caller (wait_for_caller), and the listening socket is
//             closed as soon as that caller is connected
//   one call  once the connection has ended (the caller, an error, or DTR) carrier stays
//             off for the rest of the run: no new connection is taken or made
//   options   TCP_NODELAY (a key's echo leaves at once) and SO_KEEPALIVE on the
//             connection; telnet starts it with its offers
// Every byte passes as it is, unless telnet or utf8 is asked for.
#pragma once

#include <cstdint>
#include <string>

#include "host/line_address.h"
#include "host/lines/dtr_watch.h"
#include "host/lines/wire_line.h"
#include "platform/clock.h"

namespace host {

class TcpLine final : public WireLine {
 public:
  // How long calling out may take before it counts as failed.
  static constexpr int connect_timeout_ms = 10'000;

  static Opened<TcpLine> listen(const std::string& host, std::uint16_t port, LineOptions options,
                                pc::Clock& clock);
  static Opened<TcpLine> connect(const std::string& host, std::uint16_t port, LineOptions options,
                                 pc::Clock& clock);
  ~TcpLine() override;

  bool pump() override;
  void descriptors(std::vector<pc::HostDescriptor>& out) const override;
  std::optional<std::chrono::nanoseconds> next_event() const override { return dtr_.deadline(); }
  pc::ModemLines modem_lines() const override {
    return {wire_.connected(), true, wire_.clear_to_send(), false};
  }
  void set_dtr(bool on) override { dtr_.set(on, clock_.now()); }
  void set_rts(bool on) override { (void)on; }
  CallerWait wait_for_caller(std::span<const pc::HostDescriptor> wake = {}) override;

  // The port a listening line is bound to (the one chosen when 0 was asked for).
  std::uint16_t local_port() const { return local_port_; }

 private:
  TcpLine(int listener, LineOptions options, pc::Clock& clock);
  // A connected socket becomes the call.
  void take_call(int socket);
  // Accepts a waiting connection and stops listening; true when one came.
  bool accept_call();
  // Ends the connection: shutdown, close, no carrier.
  void hang_up();

  int listener_;  // -1 when calling out, and once the caller is connected
  int socket_ = -1;
  pc::Clock& clock_;
  DtrWatch dtr_;
  std::uint16_t local_port_ = 0;
};

}  // namespace host
