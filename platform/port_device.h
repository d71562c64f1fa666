// The interface an I/O-port device plugs into the machine with, and its interrupt line.
#pragma once

#include <cstdint>

namespace pc {

class Pic8259;

// A device that answers IN and OUT on a range of port addresses (the UART, the PIC).
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual std::uint8_t read_port(std::uint16_t port) = 0;
  virtual void write_port(std::uint16_t port, std::uint8_t value) = 0;
};

// A device's interrupt request output wired to one input of the interrupt controller.
// The device sets the level after every register access; the controller sees the edges.
class IrqLine {
 public:
  IrqLine() = default;
  IrqLine(Pic8259& pic, int irq) : pic_(&pic), irq_(irq) {}
  // Drives the line; the controller is told only of a change (an edge).
  void set(bool level) {
    if (level != level_) change(level);
  }
  bool level() const { return level_; }
  int irq() const { return irq_; }

 private:
  void change(bool level);

  Pic8259* pic_ = nullptr;
  int irq_ = -1;
  bool level_ = false;
};

}  // namespace pc
