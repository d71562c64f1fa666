// How the serial ports of the virtual PC are set up: the UART model behind them, and the
// standard COM port addresses and interrupt lines. Pure: the host reads the environment
// and hands the texts in.
//
//   OMPAIR_UART_TYPE   8250 | 16450 | 16550A (default 16550A; the letter may be lower case)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

// The chip behind a COM port. The 8250 has no scratch register and no FIFO; the 16450 adds
// the scratch register; the 16550A adds the 16-byte FIFOs (FCR, IIR bits 7-6).
enum class UartType : std::uint8_t { i8250, ns16450, ns16550a };

inline constexpr UartType default_uart_type = UartType::ns16550a;

// The value of OMPAIR_UART_TYPE as a type; an empty text is the default; nullopt when the
// text names no model.
std::optional<UartType> parse_uart_type(std::string_view text);

// The model's name as the variable takes it ("8250", "16450", "16550A").
std::string_view uart_type_name(UartType type);

// A COM port's UART as the PC BIOS numbers them: base address and IRQ.
struct ComPort {
  std::uint16_t base;
  int irq;
};

// COM1 to COM4.
inline constexpr auto com_ports = std::to_array<ComPort>({
    {0x3F8, 4},
    {0x2F8, 3},
    {0x3E8, 4},
    {0x2E8, 3},
});
static_assert(com_ports.size() == 4);

}  // namespace pc
