// The port argument on the door's command line, which names the serial port in place of the
// COM table: PORT:base:irq (a UART at a hexadecimal base on IRQ 0-7) or PORT:F:n (the FOSSIL
// driver's port n - 1). Read the same way by the host (which UART stands where) and by the
// door (which port it drives), so that the two never decide differently.
//
// The reading: of the third and the second argument, in that order, the first whose first
// 15 characters hold "PORT" (in any case) is the one read; there must be exactly two colons
// within its first 12 characters, the second at index 5 or later. The base field starts at
// index 5 and at most its first 4 characters count, each a hexadecimal digit; the IRQ is the
// first 1 or 2 decimal digits after the second colon, 7 at most. A base field that starts
// with F names a FOSSIL port: the digit after the second colon is n, 1 to 9.
#pragma once

#include <cstdint>

namespace pc {

struct PortArgument {
  enum class Kind : std::uint8_t {
    none,       // no argument names PORT: the drop file's port stands
    malformed,  // one names PORT but does not read as either form
    uart,
    fossil,
  };
  Kind kind = Kind::none;
  std::uint16_t base = 0;        // uart: the I/O base
  std::uint8_t irq = 0;          // uart: 0 to 7
  std::uint8_t fossil_port = 0;  // fossil: the driver's port number, n - 1
  friend bool operator==(const PortArgument&, const PortArgument&) = default;
};

PortArgument read_port_argument(const char* third, const char* second);

}  // namespace pc
