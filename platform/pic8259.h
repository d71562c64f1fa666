// Intel 8259A programmable interrupt controller, single master as in the PC/XT and as a PC
// BIOS programs it: vector base 08h, edge triggered, normal EOI, fully nested.
//
// Ports
//   20h write  ICW1 (bit 4 set) | OCW2 (bits 4-3 = 00: 20h non-specific EOI, 60h+n specific)
//              | OCW3 (bits 4-3 = 01: 0Ah read IRR, 0Bh read ISR)
//   20h read   IRR or ISR, as the last OCW3 chose (IRR after reset)
//   21h write  OCW1 = IMR (bit n set masks IRQ n); ICW2..ICW4 during initialisation
//   21h read   IMR
//
// Priority: IRQ0 highest ... IRQ7 lowest. A request reaches the CPU only when unmasked and of
// strictly higher priority than every interrupt in service. IRR is set on a rising edge of
// the device's line and withdrawn if the line falls before the CPU acknowledges it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/port_device.h"

namespace pc {

namespace pic {
inline constexpr std::uint16_t command_port = 0x20;
inline constexpr std::uint16_t data_port = 0x21;
inline constexpr std::uint8_t non_specific_eoi = 0x20;
inline constexpr std::uint8_t specific_eoi = 0x60;  // + IRQ number
inline constexpr std::uint8_t ocw3_read_irr = 0x0A;
inline constexpr std::uint8_t ocw3_read_isr = 0x0B;
// Port 20h: bit 4 marks ICW1; else bit 3 marks OCW3, and its clearing OCW2.
inline constexpr std::uint8_t icw1_bit = 0x10;
inline constexpr std::uint8_t ocw3_bit = 0x08;
// ICW1 bit 0 (IC4): an ICW4 follows ICW2.
inline constexpr std::uint8_t icw1_needs_icw4 = 0x01;
// OCW2 bits 7-5 (R, SL, EOI) say which command; bits 2-0 name the level of a specific EOI.
inline constexpr std::uint8_t ocw2_command_bits = 0xE0;
inline constexpr std::uint8_t ocw2_level_bits = 0x07;
// OCW3 bit 1 (RR): bit 0 (RIS) chooses the register port 20h reads, ISR when set.
inline constexpr std::uint8_t ocw3_read_register = 0x02;
inline constexpr std::uint8_t ocw3_read_isr_bit = 0x01;
static_assert(ocw3_read_irr == (ocw3_bit | ocw3_read_register));
static_assert(ocw3_read_isr == (ocw3_bit | ocw3_read_register | ocw3_read_isr_bit));
inline constexpr std::uint8_t vector_base = 0x08;
inline constexpr int lines = 8;
}  // namespace pic

class Pic8259 final : public PortDevice {
 public:
  std::uint8_t read_port(std::uint16_t port) override;
  void write_port(std::uint16_t port, std::uint8_t value) override;

  // The level of input line `irq` (what IrqLine::set drives).
  void set_line(int irq, bool level);
  // The highest-priority request the CPU would take now, if any.
  std::optional<int> deliverable() const;
  // Whether deliverable() has a request: kept up to date by every change of IRR, IMR and
  // ISR, because the machine asks at every instruction boundary.
  bool requesting() const { return requesting_; }
  // The CPU takes `irq`: its request moves from IRR to ISR.
  void acknowledge(int irq);
  // Called with `context` whenever a deliverable request appears (the CPU's INTR input).
  void on_request(void (*notify)(void*), void* context) {
    notify_ = notify;
    notify_context_ = context;
  }

  std::uint8_t irr() const { return irr_; }
  std::uint8_t isr() const { return isr_; }
  std::uint8_t imr() const { return imr_; }

 private:
  void write_register(std::uint16_t port, std::uint8_t value);
  void end_of_interrupt(std::uint8_t command);
  void registers_changed() {
    requesting_ = deliverable().has_value();
    if (requesting_ && notify_ != nullptr) notify_(notify_context_);
  }

  std::uint8_t irr_ = 0;
  std::uint8_t isr_ = 0;
  std::uint8_t imr_ = 0;
  std::uint8_t lines_ = 0;  // current input levels, for edge detection
  bool read_isr_ = false;
  bool requesting_ = false;
  void (*notify_)(void*) = nullptr;
  void* notify_context_ = nullptr;
  int init_words_left_ = 0;  // ICW2..ICW4 still expected on port 21h
};

}  // namespace pc
