#include "platform/pic8259.h"

namespace pc {

namespace {
constexpr std::uint8_t bit(int irq) { return static_cast<std::uint8_t>(1u << irq); }

// The lowest set bit is the highest priority; returns 8 when none is set.
int highest(std::uint8_t bits) {
  for (int irq = 0; irq < pic::lines; ++irq) {
    if ((bits & bit(irq)) != 0) return irq;
  }
  return pic::lines;
}
}  // namespace

// A new level of the line, passed on to the controller's input.
void IrqLine::change(bool level) {
  level_ = level;
  if (pic_ != nullptr) pic_->set_line(irq_, level);
}

std::uint8_t Pic8259::read_port(std::uint16_t port) {
  if (port == pic::data_port) return imr_;
  return read_isr_ ? isr_ : irr_;
}

void Pic8259::write_port(std::uint16_t port, std::uint8_t value) {
  write_register(port, value);
  registers_changed();
}

void Pic8259::write_register(std::uint16_t port, std::uint8_t value) {
  if (port == pic::data_port) {
    if (init_words_left_ > 0) {
      // ICW2 (vector base), ICW3, ICW4: the PC's values are fixed, so they are taken and
      // ignored; the base stays 08h.
      --init_words_left_;
      return;
    }
    imr_ = value;
    return;
  }
  if ((value & pic::icw1_bit) != 0) {
    // ICW1 starts initialisation: IMR and ISR cleared, IRR read selected. ICW4 follows
    // only when ICW1 bit 0 asks for it; a single PIC gets no ICW3.
    imr_ = 0;
    isr_ = 0;
    irr_ = 0;
    read_isr_ = false;
    init_words_left_ = (value & pic::icw1_needs_icw4) != 0 ? 2 : 1;
    return;
  }
  if ((value & pic::ocw3_bit) != 0) {
    if ((value & pic::ocw3_read_register) != 0) read_isr_ = (value & pic::ocw3_read_isr_bit) != 0;
    return;
  }
  end_of_interrupt(value);
}

void Pic8259::end_of_interrupt(std::uint8_t command) {
  const auto which = static_cast<std::uint8_t>(command & pic::ocw2_command_bits);
  if (which == pic::specific_eoi) {
    isr_ = static_cast<std::uint8_t>(isr_ & ~bit(command & pic::ocw2_level_bits));
  } else if (which == pic::non_specific_eoi) {
    // Clears the highest-priority bit in service; with nothing in service it is ignored.
    const int irq = highest(isr_);
    if (irq < pic::lines) isr_ = static_cast<std::uint8_t>(isr_ & ~bit(irq));
  }
}

void Pic8259::set_line(int irq, bool level) {
  if (irq < 0 || irq >= pic::lines) return;
  const bool was = (lines_ & bit(irq)) != 0;
  if (level) {
    lines_ = static_cast<std::uint8_t>(lines_ | bit(irq));
    if (!was) irr_ = static_cast<std::uint8_t>(irr_ | bit(irq));
  } else {
    lines_ = static_cast<std::uint8_t>(lines_ & ~bit(irq));
    // A request whose line fell before acknowledge is withdrawn (no phantom interrupt).
    irr_ = static_cast<std::uint8_t>(irr_ & ~bit(irq));
  }
  registers_changed();
}

std::optional<int> Pic8259::deliverable() const {
  const int request = highest(static_cast<std::uint8_t>(irr_ & ~imr_));
  if (request >= pic::lines) return std::nullopt;
  if (request >= highest(isr_)) return std::nullopt;
  return request;
}

void Pic8259::acknowledge(int irq) {
  irr_ = static_cast<std::uint8_t>(irr_ & ~bit(irq));
  isr_ = static_cast<std::uint8_t>(isr_ | bit(irq));
  registers_changed();
}

}  // namespace pc
