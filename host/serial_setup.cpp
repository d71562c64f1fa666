#include "host/serial_setup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "host/door32_line.h"
#include "host/line_address.h"
#include "host/lines/dead_line.h"
#include "host/open_line.h"
#include "platform/machine.h"
#include "platform/port_argument.h"
#include "platform/serial_config.h"

namespace host {

namespace {

constexpr int fossil_ports = 8;
constexpr std::uint16_t uart_registers = 8;

// The argument at `index` of the command line, or null.
const char* argument_at(std::span<char* const> arguments, std::size_t index) {
  return index < arguments.size() ? arguments[index] : nullptr;
}

// The base's name as OMPAIR_UART_<base> spells it: hexadecimal, capital letters.
std::string base_name(std::uint16_t base) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const int digit = (base >> shift) & 0xF;
    if (digit != 0 || !text.empty() || shift == 0) text += digits[digit];
  }
  return text;
}

}  // namespace

// A COM port on its default device: nothing is opened until the door first reads or
// writes one of the UART's registers; then the line opens and the UART takes its ports.
class SerialSetup::LazyPort final : public pc::PortDevice {
 public:
  LazyPort(SerialSetup& setup, std::uint16_t base, int irq, std::string address, std::string name)
      : setup_(setup),
        base_(base),
        irq_(irq),
        address_(std::move(address)),
        name_(std::move(name)) {}
  std::uint8_t read_port(std::uint16_t port) override { return open().read_port(port); }
  void write_port(std::uint16_t port, std::uint8_t value) override {
    open().write_port(port, value);
  }

 private:
  pc::Uart16550& open() {
    setup_.open_uart(base_, irq_, address_, name_);
    return *setup_.ports_.back().uart;
  }
  SerialSetup& setup_;
  std::uint16_t base_;
  int irq_;
  std::string address_;
  std::string name_;
};

SerialSetup::SerialSetup(pc::Machine& machine, pc::Clock& clock, const Environment& env,
                         std::span<char* const> arguments, std::FILE* messages)
    : machine_(machine), clock_(clock), messages_(messages), notes_(messages) {
  // What the settings and the lines have to say is held until every line is open: a start
  // that fails then prints its one line alone.
  char* held_text = nullptr;
  std::size_t held_size = 0;
  std::FILE* held = open_memstream(&held_text, &held_size);
  if (held != nullptr) notes_ = held;

  if (const char* type = env("OMPAIR_UART_TYPE"); type != nullptr) {
    if (const auto parsed = pc::parse_uart_type(type)) {
      config_.type = *parsed;
    } else {
      std::fprintf(notes_, "ompair: OMPAIR_UART_TYPE=%s is not 8250, 16450 or 16550A; using %s\n",
                   type, std::string(pc::uart_type_name(config_.type)).c_str());
    }
  }
  const auto note_stdio = [&](const char* address) {
    const ParsedAddress parsed = parse_line_address(address);
    if (parsed.address && parsed.address->kind == LineKind::stdio) uses_stdio_ = true;
  };

  // A DOOR32.SYS call's connection, an inherited descriptor, stands behind COM1 unless the
  // environment names a line for it.
  constexpr std::size_t door32_port = 0;
  const Door32Line handed = door32_line(arguments);

  for (std::size_t n = 0; n < pc::com_ports.size(); ++n) {
    const pc::ComPort com = pc::com_ports[n];
    const std::string name = "COM" + std::to_string(n + 1);
    const std::string uart_variable = "OMPAIR_UART_" + base_name(com.base);
    const char* address = env(uart_variable.c_str());
    if (address == nullptr) address = env(("OMPAIR_" + name).c_str());
    if (address == nullptr && n == door32_port) {
      if (!handed.error.empty() && start_failure_.empty()) {
        start_failure_ = name + ": " + handed.error;
      }
      if (!handed.address.empty()) {
        address = handed.address.c_str();
        // A descriptor of the standard three is the program's own input and output.
        if (handed.handle <= 2) uses_stdio_ = true;
      }
    }
    if (address != nullptr) {
      note_stdio(address);
      open_uart(com.base, com.irq, address, name);
    } else {
      lazy_.push_back(std::make_unique<LazyPort>(*this, com.base, com.irq,
                                                 "/dev/ttyS" + std::to_string(n), name));
      machine_.map_ports(com.base, uart_registers, *lazy_.back());
    }
  }
  // A UART at another base, for a PORT:base:irq argument read as the door reads it (the
  // third argument over the second). A COM port's base already stands on its line; a base
  // whose eight registers would run past the last port, or base 0, is left unwired (the door
  // then finds no UART there).
  const pc::PortArgument port_argument =
      pc::read_port_argument(argument_at(arguments, 3), argument_at(arguments, 2));
  const bool standard =
      std::any_of(pc::com_ports.begin(), pc::com_ports.end(),
                  [&](pc::ComPort com) { return com.base == port_argument.base; });
  if (port_argument.kind == pc::PortArgument::Kind::uart && port_argument.base != 0 &&
      port_argument.base <= 0x10000 - uart_registers && !standard) {
    const std::uint16_t b = port_argument.base;
    const int irq = port_argument.irq;
    const std::string variable = "OMPAIR_UART_" + base_name(b);
    const char* address = env(variable.c_str());
    if (address == nullptr) {
      // Nothing behind the base would read as a floating bus (carrier on, no caller ever):
      // said, and a UART with no carrier stands there, as for a line that cannot open.
      std::fprintf(notes_,
                   "ompair: UART %s: no line stands behind it (%s is not set); the port has "
                   "no carrier\n",
                   base_name(b).c_str(), variable.c_str());
      Port port;
      port.line = std::make_unique<DeadLine>();
      port.uart = std::make_unique<pc::Uart16550>(machine_, b, irq, *port.line, config_);
      ports_.push_back(std::move(port));
    } else {
      note_stdio(address);
      open_uart(b, irq, address, "UART " + base_name(b));
    }
  }

  for (int n = 0; n < fossil_ports; ++n) {
    const std::string variable = "OMPAIR_FOSSIL" + std::to_string(n);
    const char* address = env(variable.c_str());
    if (address == nullptr) continue;
    note_stdio(address);
    if (!fossil_) fossil_ = std::make_unique<pc::FossilDriver>(machine_);
    fossil_lines_.push_back(open_named_line(address, "FOSSIL port " + std::to_string(n)));
    fossil_lines_.back()->set_quiet_hint(machine_);
    fossil_->attach(static_cast<std::uint16_t>(n), *fossil_lines_.back());
  }

  notes_ = messages_;
  if (held != nullptr) {
    std::fclose(held);
    if (start_failure_.empty()) std::fwrite(held_text, 1, held_size, messages_);
    std::free(held_text);
  }
  if (!start_failure_.empty()) {
    std::fprintf(messages_, "ompair: cannot start the door: %s\n", start_failure_.c_str());
  }
  std::fflush(messages_);
}

SerialSetup::~SerialSetup() {
  // The UARTs and the driver go before their lines.
  fossil_.reset();
  for (Port& port : ports_) port.uart.reset();
}

void SerialSetup::open_uart(std::uint16_t base, int irq, const std::string& address,
                            const std::string& name) {
  Port port;
  port.line = open_named_line(address, name);
  port.line->set_quiet_hint(machine_);
  port.uart = std::make_unique<pc::Uart16550>(machine_, base, irq, *port.line, config_);
  ports_.push_back(std::move(port));
}

std::unique_ptr<HostLine> SerialSetup::open_named_line(const std::string& address,
                                                       const std::string& name) {
  // Once the start has failed nothing more is opened: the program ends without a call.
  if (!start_failure_.empty()) return std::make_unique<DeadLine>();
  if (!waits_for_caller(address)) return open_line(address, clock_, name, notes_);
  Opened<HostLine> opened = try_open_line(address, clock_, name, notes_);
  if (opened.line) return std::move(opened.line);
  start_failure_ = name + ": " + opened.error;
  return std::make_unique<DeadLine>();
}

bool SerialSetup::wait_for_callers(std::span<const pc::HostDescriptor> wake) {
  const auto wait = [&](HostLine& line) {
    return line.wait_for_caller(wake) != CallerWait::interrupted;
  };
  for (Port& port : ports_) {
    if (!wait(*port.line)) return false;
  }
  for (auto& line : fossil_lines_) {
    if (!wait(*line)) return false;
  }
  return true;
}

}  // namespace host
