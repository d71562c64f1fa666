// The virtual PC: the CPU's interrupt flag and vector table, software and hardware
// interrupts, I/O ports routed to devices, and the BIOS and DOS that sit in the vector
// table at reset.
//
// One thread, interrupts at instruction boundaries: nothing runs on its own. Every entry
// point (inp, outp, int86, enable_interrupts, delay_ms, the keyboard services) is a
// boundary at which, while the interrupt flag is set, every deliverable IRQ is delivered
// by calling the handler the vector table holds for it, highest priority first. Host I/O
// is pumped without blocking at the waiting entry points and at the others no more often
// than once a millisecond. The clock is read at every waiting entry point and otherwise
// once per run of the clock's `boundaries_per_reading` boundaries (every boundary on a
// virtual clock): a run of register accesses costs no clock reading per access, and
// timer ticks and pumps are noticed at most that many boundaries late.
//
// Idle costs nothing: polls that find nothing (a key check with no key, a port read that
// returns what it returned last time) are counted, any progress resets the count, and past
// `idle_threshold` the next such poll blocks in the clock's wait on the host descriptors
// until one is ready, an endpoint's next event comes or a timer tick is due. After a wait
// that no descriptor ended, or a pump that moved nothing, the host endpoints may skip
// reading their descriptors until the program makes progress or waits again: nothing
// came, and whatever comes meanwhile ends the next wait at once.
//
// A program waiting for its user sleeps through the ticks nobody waits for. The first
// `per_tick_waits` idle waits after progress end at the next tick, so that what a program
// times by ticks in its polls (a lone ESC reported two ticks on) keeps its time. From then
// on, an empty key check of the BIOS keyboard service (INT 16h, also through DOS) sleeps
// up to `stretched_wait_ticks` ticks (about half a second), after which every tick that
// fell due is delivered in order, each as its own IRQ0, before the check returns: what
// the ticks drive runs at most that much late, and no tick is lost or doubled. A key, a
// byte from the caller or a signal still ends the wait at once (they are descriptors). A
// program's own INT 16h handler chains to this service and is counted the same. The
// device polls of the same round (a FOSSIL or port status looked at after the key check)
// pass without a further sleep, up to `idle_threshold` of them. Other empty polls keep
// sleeping one tick each: a program that waits on a device often bounds its wait by a
// count of polls (a closing message offered byte by byte to a full output buffer), which
// must stay a bounded time.
//
// Vectors at reset: 08h BIOS timer tick (counts the BIOS tick, INT 1Ch, EOI), 10h BIOS
// video, 16h BIOS keyboard, 1Bh the DOS Ctrl-Break hook, 21h DOS; every other vector is
// empty (an IRET), which includes 14h: no FOSSIL driver answers until one is loaded.
// Ports at reset: 20h-21h the interrupt controller, 40h and 43h the timer's channel 0.
// Only ports that have been mapped or read cost memory: the port space is kept in pages of
// 256 ports, each made on its first use; every other port reads FFh.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ansi_console.h"
#include "platform/bios_keyboard.h"
#include "platform/bios_video.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/host_endpoint.h"
#include "platform/key_buffer.h"
#include "platform/line.h"
#include "platform/pic8259.h"
#include "platform/pit.h"
#include "platform/port_device.h"
#include "platform/regs.h"
#include "platform/text_screen.h"

namespace pc {

namespace vec {
inline constexpr std::uint8_t timer = 0x08;
inline constexpr std::uint8_t video = 0x10;
inline constexpr std::uint8_t serial = 0x14;
inline constexpr std::uint8_t keyboard = 0x16;
inline constexpr std::uint8_t ctrl_break = 0x1B;
inline constexpr std::uint8_t user_tick = 0x1C;
inline constexpr std::uint8_t dos = 0x21;
inline constexpr std::uint8_t ctrl_c = 0x23;
}  // namespace vec

// Counters that show what the machine did: for tests and benchmarks.
// How a serial port is reached: a UART at its base address, or a FOSSIL driver's port by
// its number.
enum class SerialAccess : std::uint8_t { uart, fossil };

struct MachineStats {
  std::uint64_t idle_waits = 0;     // blocking waits entered from idle polls and delays
  std::uint64_t woken_by_host = 0;  // of those, ended by a ready descriptor
  std::uint64_t interrupts_delivered = 0;
  std::uint64_t pumps = 0;
};

class Machine {
 public:
  // Empty polls in a row that are still spun through before the next one blocks.
  static constexpr int idle_threshold = 32;
  // Idle waits after progress that end at the next tick; the later key checks sleep
  // through up to `stretched_wait_ticks` ticks (10 ticks: 549 ms, fewer than two wake-ups
  // a second).
  static constexpr int per_tick_waits = 4;
  static constexpr std::int64_t stretched_wait_ticks = 10;
  static constexpr std::chrono::nanoseconds pump_interval = std::chrono::milliseconds{1};

  explicit Machine(Clock& clock);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The CPU.
  void disable_interrupts() { interrupt_flag_ = false; }
  void enable_interrupts();
  bool interrupts_enabled() const { return interrupt_flag_; }
  InterruptVector get_vector(std::uint8_t number) const { return vectors_[number]; }
  void set_vector(std::uint8_t number, InterruptVector handler) { vectors_[number] = handler; }
  // INT n: calls the handler in the vector table with the registers. The interrupt flag
  // is left as it is (the BIOS and DOS services run with interrupts enabled, as the real
  // ones do after their STI). Inline: the local screen makes four of these a character.
  void int86(std::uint8_t number, Regs& regs) {
    boundary();
    vectors_[number](regs);
  }
  // Port access. Inline, as int86: a door polls two status registers and writes one for
  // every byte it sends.
  std::uint8_t inp(std::uint16_t port) {
    boundary();
    PortPage* page = port_pages_[page_of(port)];
    // A port with no page has never been mapped or read: it reads FFh, a first read.
    if (page == &no_page_) page = &port_page(port);
    const auto index = static_cast<std::uint8_t>(port);
    PortDevice* device = page->devices[index];
    const std::uint8_t value = device != nullptr ? device->read_port(port) : 0xFF;
    // A status register read that returns what it returned last time is a poll that found
    // nothing; any change is progress. Reads inside a hardware interrupt handler are the
    // handler's business, not the foreground's polling.
    if (hardware_depth_ > 0) return value;
    if (page->last_read[index] == value) {
      note_empty_poll();
    } else {
      page->last_read[index] = value;
      note_progress();
    }
    return value;
  }
  void outp(std::uint16_t port, std::uint8_t value) {
    boundary();
    if (PortDevice* device = port_pages_[page_of(port)]->devices[static_cast<std::uint8_t>(port)];
        device != nullptr) {
      device->write_port(port, value);
    }
    // Output by the foreground is progress; a handler's port writes (an EOI) are not, or
    // every timer tick would wake an idle program into another round of spinning.
    if (hardware_depth_ == 0) note_progress();
    // The write may have unmasked a line or ended an interrupt: what is now deliverable is
    // taken before the next instruction, as on the real machine.
    if (interrupt_flag_ && pic_.requesting()) deliver_interrupts();
  }
  // Waits `ms` milliseconds of machine time, sleeping in the host between interrupts, and
  // returns at that time (at the first boundary at or after it). The wait was the
  // program's own, not a spin: the polls after it start a new count of empty polls, so
  // that a loop of delays and key polls takes the time its delays add up to, rather than
  // each poll sleeping on to the next timer tick.
  void delay_ms(unsigned ms);

  // Wiring of devices and host endpoints.
  void map_ports(std::uint16_t first, std::uint16_t count, PortDevice& device);
  void unmap_ports(std::uint16_t first, std::uint16_t count);
  IrqLine irq_line(int irq) { return IrqLine{pic_, irq}; }
  void add_endpoint(HostEndpoint& endpoint);
  void remove_endpoint(HostEndpoint& endpoint);
  // Which line stands behind a serial port (the UART and the FOSSIL driver name theirs), so
  // that the door can ask what the line knows of its caller's terminal; null takes it off.
  void name_serial_line(SerialAccess access, std::uint16_t number, const Line* line);
  const Line* serial_line(SerialAccess access, std::uint16_t number) const;

  // Idle detection: devices and services report what their polls found.
  void note_progress() {
    empty_polls_ = 0;
    idle_waits_ = 0;
    descriptors_quiet_ = false;
  }
  void note_empty_poll();
  // Blocks until a host descriptor is ready, a scripted event or the next tick is due,
  // then pumps and delivers. The keyboard's waiting read and the FOSSIL driver's waits use
  // it; the idle polls wait as `idle_wait` says.
  void wait_for_event();

  // The host's interrupt signal (SIGINT, SIGTERM): Ctrl-Break, as the BIOS keyboard
  // handler takes it: sets the BIOS break flag (bit 7 of 40:71h) and invokes INT 1Bh, whose
  // handler at reset (DOS's) sets the break flag that the next DOS call acts on.
  void ctrl_break();
  // Bit 7 of 40:71h: a Ctrl-Break has come since start. The BIOS never clears it, so a
  // program's waits can still see it after the break's handler has run.
  bool ctrl_break_flag() const { return ctrl_break_flag_; }
  // Hands the host terminal to a child program and takes it back (program execution).
  void release_terminal();
  void reclaim_terminal();

  // The parts.
  Clock& clock() { return clock_; }
  Pic8259& pic() { return pic_; }
  Pit& pit() { return pit_; }
  TextScreen& screen() { return screen_; }
  KeyBuffer& keys() { return keys_; }
  AnsiConsole& console() { return console_; }
  Dos& dos() { return dos_; }
  // The BIOS tick count at 40:6Ch, and the midnight flag at 40:70h.
  std::uint32_t bios_ticks() const { return bios_ticks_; }
  bool midnight_passed() const { return midnight_flag_; }
  const MachineStats& stats() const { return stats_; }
  // True from an idle wait that ran to its deadline (no descriptor was ready), or from a
  // pump that moved nothing, until the program next makes progress or waits: an endpoint
  // may skip reading its descriptors meanwhile (a read costs a system call, and an idle
  // door polls dozens of times per wake-up). Input that arrives meanwhile ends the next
  // wait, a few polls later, at once.
  bool descriptors_quiet() const { return descriptors_quiet_; }
  // When the host was last pumped (the clock's reading at that boundary).
  std::chrono::nanoseconds pump_time() const { return last_pump_; }

  // Every entry point runs this: pump the host when due, raise due ticks, deliver IRQs.
  // Between two readings of the clock time stands still for the machine: no pump falls
  // due and no tick is raised, so only the interrupts need a look, and while no request
  // is deliverable not even that: the boundaries before the next reading are counted off
  // in one countdown (`skips_`), given back to the run the moment the PIC has a
  // deliverable request or the interrupt flag is set.
  void boundary(bool waiting = false) {
    if (skips_ > 0 && !waiting) {
      --skips_;
      return;
    }
    full_boundary(waiting);
  }

 private:
  // Reads the clock: pumps the host when due (always when waiting) and raises due ticks.
  void catch_up_with_clock(bool waiting);
  void pump_host();
  void deliver_interrupts();
  void full_boundary(bool waiting) {
    give_back_skips();
    if (reading_due() || waiting) catch_up_with_clock(waiting);
    if (interrupt_flag_ && pic_.requesting()) deliver_interrupts();
    // The boundaries up to the last one before the next reading may pass unlooked-at,
    // unless a request comes (the PIC says so) or the interrupt flag is set.
    if (!(interrupt_flag_ && pic_.requesting()) && boundaries_to_reading_ > 1) {
      skips_ = boundaries_to_reading_ - 1;
      boundaries_to_reading_ = 1;
    }
  }
  // The boundaries still to be skipped go back to the run, to be counted one by one.
  void give_back_skips() {
    boundaries_to_reading_ += skips_;
    skips_ = 0;
  }
  static void request_raised(void* machine) { static_cast<Machine*>(machine)->give_back_skips(); }
  // Counts one boundary off the run that shares a reading of the clock; true when the run
  // is over and the clock is to be read (every time on a virtual clock).
  bool reading_due() {
    if (--boundaries_to_reading_ > 0) return false;
    boundaries_to_reading_ = boundaries_per_reading_;
    return true;
  }
  void bios_timer_tick(Regs& regs);
  void dos_ctrl_break(Regs& regs);
  // The BIOS keyboard service in the vector table: the polls inside it are key checks.
  void bios_keyboard(Regs& regs);
  // The wait of an empty poll past the threshold: until a host descriptor is ready, an
  // endpoint's event or a tick is due (the next one; for a key check once `per_tick_waits`
  // idle waits have passed since progress, the `stretched_wait_ticks`-th), then pumps and
  // delivers every tick that fell due.
  void idle_wait(bool key_check);
  // The earliest of `limit`, the `ticks`-th tick from now and the endpoints' events.
  std::chrono::nanoseconds next_deadline(std::chrono::nanoseconds limit,
                                         std::int64_t ticks = 1) const;
  void wait_until(std::chrono::nanoseconds deadline);

  // 256 ports: the device behind each and the value each last returned (-1 never read).
  struct PortPage {
    PortPage() { last_read.fill(-1); }
    std::array<PortDevice*, 256> devices{};
    std::array<std::int16_t, 256> last_read;
  };
  // The page of `port`, made on first use.
  PortPage& port_page(std::uint16_t port);
  bool has_page(std::uint16_t port) const { return port_pages_[page_of(port)] != &no_page_; }
  static unsigned page_of(std::uint16_t port) { return unsigned{port} >> 8; }

  Clock& clock_;
  Pic8259 pic_;
  Pit pit_;
  TextScreen screen_;
  KeyBuffer keys_;
  BiosVideo video_{*this, screen_};
  BiosKeyboard keyboard_{*this, keys_};
  AnsiConsole console_{*this};
  Dos dos_{*this, console_, keys_};

  std::array<InterruptVector, 256> vectors_{};
  // The pages by the port's high byte: a page of its own once a port in it has been mapped
  // or read, until then `no_page_`, which has no device and is never written (so that a
  // write finds its device, or none, without a test for a missing page).
  PortPage no_page_;
  std::array<PortPage*, 256> port_pages_;
  std::vector<std::unique_ptr<PortPage>> own_pages_;
  std::vector<HostEndpoint*> endpoints_;
  std::vector<HostDescriptor> descriptors_;  // scratch for the idle wait
  bool interrupt_flag_ = true;
  int hardware_depth_ = 0;  // hardware interrupt handlers running now
  int empty_polls_ = 0;
  int idle_waits_ = 0;         // idle waits since the last progress or delay, up to per_tick_waits
  int key_service_depth_ = 0;  // BIOS keyboard services running now
  // Device polls that may still pass after a stretched wait: set by every idle wait, and
  // looked at only once `per_tick_waits` waits have passed since progress.
  int device_polls_free_ = 0;
  bool descriptors_quiet_ = false;
  const int boundaries_per_reading_;
  int boundaries_to_reading_ = 0;  // boundaries left before the clock is read again
  int skips_ = 0;                  // of those, the ones that pass without a look (see boundary())
  std::chrono::nanoseconds last_pump_{};
  std::uint32_t bios_ticks_ = 0;
  bool midnight_flag_ = false;
  bool ctrl_break_flag_ = false;
  MachineStats stats_;
  struct NamedLine {
    SerialAccess access;
    std::uint16_t number;
    const Line* line;
  };
  std::vector<NamedLine> serial_lines_;
};

}  // namespace pc
