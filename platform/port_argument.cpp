/*
 * Turns the door's command-line arguments into a PortArgument. The chosen argument is first copied
 * into a fixed, upper-cased, zero-terminated buffer, and all later scanning works on that copy by
 * index. Once the colons are checked, the base field decides whether the FOSSIL or the UART reader
 * finishes the job, and either may still answer malformed.
 */
#include "platform/port_argument.h"

#include <array>
#include <cstddef>

namespace pc {

namespace {

// How much of an argument is looked at.
constexpr std::size_t argument_length = 15;
constexpr std::size_t colon_span = 12;
constexpr std::size_t base_start = 5;
constexpr std::size_t base_digits = 4;
constexpr std::size_t irq_digits = 2;
constexpr unsigned highest_irq = 7;

using Prefix = std::array<char, argument_length + 1>;

// The first 15 characters of an argument, upper-cased and zero-terminated.
Prefix upper_prefix(const char* text) {
  // Zero-filled and one longer than the copy limit, so a terminator remains even after 15
  // characters.
  Prefix out{};
  for (std::size_t i = 0; i < argument_length && text[i] != '\0'; ++i) {
    const char c = text[i];
    out[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

bool names_port(const Prefix& text) {
  for (std::size_t i = 0; i + 4 <= argument_length && text[i] != '\0'; ++i) {
    if (text[i] == 'P' && text[i + 1] == 'O' && text[i + 2] == 'R' && text[i + 3] == 'T') {
      return true;
    }
  }
  return false;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

PortArgument malformed() { return {PortArgument::Kind::malformed}; }

PortArgument read_fossil(const char* field3) {
  if (field3[0] < '1' || field3[0] > '9') return malformed();
  PortArgument argument{PortArgument::Kind::fossil};
  argument.fossil_port = static_cast<std::uint8_t>(field3[0] - '1');
  return argument;
}

PortArgument read_uart(const char* field2, std::size_t field2_length, const char* field3) {
  if (field2_length == 0) return malformed();
  unsigned base = 0;
  // Stopping at four digits keeps the base within 16 bits; 3F8 gives 3, then 63, then 1016.
  for (std::size_t i = 0; i < field2_length && i < base_digits; ++i) {
    const int digit = hex_value(field2[i]);
    if (digit < 0) return malformed();
    base = base * 16 + static_cast<unsigned>(digit);
  }
  unsigned irq = 0;
  std::size_t digits = 0;
  // A third digit is never looked at: 10 is refused as above 7, but 012 reads as 1.
  for (; digits < irq_digits && field3[digits] >= '0' && field3[digits] <= '9'; ++digits) {
    irq = irq * 10 + static_cast<unsigned>(field3[digits] - '0');
  }
  if (digits == 0 || irq > highest_irq) return malformed();
  PortArgument argument{PortArgument::Kind::uart};
  argument.base = static_cast<std::uint16_t>(base);
  argument.irq = static_cast<std::uint8_t>(irq);
  return argument;
}

}  // namespace

PortArgument read_port_argument(const char* third, const char* second) {
  Prefix text{};
  bool found = false;
  // The first argument naming PORT settles it; if it proves malformed, the second is not tried.
  for (const char* argument : {third, second}) {
    if (argument == nullptr) continue;
    text = upper_prefix(argument);
    if (names_port(text)) {
      found = true;
      break;
    }
  }
  if (!found) return {};

  std::size_t colons = 0;
  std::size_t second_colon = 0;
  for (std::size_t i = 0; i < colon_span && text[i] != '\0'; ++i) {
    if (text[i] != ':') continue;
    if (++colons == 2) second_colon = i;
  }
  // PORT may stand anywhere, but the base is taken from index 5, so XPORT:3F8:4 starts its base on
  // a colon and is malformed.
  if (colons != 2 || second_colon < base_start) return malformed();
  const char* field2 = text.data() + base_start;
  const std::size_t field2_length = second_colon - base_start;
  // The second colon is at index 11 at most, so both IRQ digits lie inside the buffer.
  const char* field3 = text.data() + second_colon + 1;
  if (field2_length > 0 && field2[0] == 'F') return read_fossil(field3);
  return read_uart(field2, field2_length, field3);
}

}  // namespace pc
