#include "platform/machine.h"

#include <algorithm>

namespace pc {

namespace {
constexpr std::uint32_t ticks_per_day = 0x1800B0;
}

Machine::Machine(Clock& clock)
    : clock_(clock), boundaries_per_reading_(std::max(1, clock.boundaries_per_reading())) {
  port_pages_.fill(&no_page_);
  pic_.on_request(&Machine::request_raised, this);
  map_ports(pic::command_port, 2, pic_);
  map_ports(Pit::counter0_port, 1, pit_);
  map_ports(Pit::control_port, 1, pit_);
  pit_.connect(irq_line(0));
  const auto now = clock_.now();
  pit_.start(now);
  last_pump_ = now;
  vectors_[vec::timer] = InterruptVector::bind<Machine, &Machine::bios_timer_tick>(*this);
  vectors_[vec::video] = InterruptVector::bind<BiosVideo, &BiosVideo::service>(video_);
  vectors_[vec::keyboard] = InterruptVector::bind<Machine, &Machine::bios_keyboard>(*this);
  vectors_[vec::ctrl_break] = InterruptVector::bind<Machine, &Machine::dos_ctrl_break>(*this);
  vectors_[vec::dos] = InterruptVector::bind<Dos, &Dos::service>(dos_);
}

void Machine::enable_interrupts() {
  give_back_skips();
  interrupt_flag_ = true;
  boundary();
}

void Machine::bios_keyboard(Regs& regs) {
  // Counted down also when the service throws (a program's fatal error unwinds).
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;
  } depth{key_service_depth_};
  keyboard_.service(regs);
}

void Machine::delay_ms(unsigned ms) {
  const auto end = clock_.now() + std::chrono::milliseconds{ms};
  boundary(true);
  while (clock_.now() < end) {
    wait_until(next_deadline(end));
    boundary(true);
  }
  if (ms > 0) {
    empty_polls_ = 0;
    idle_waits_ = 0;
  }
}

Machine::PortPage& Machine::port_page(std::uint16_t port) {
  PortPage*& page = port_pages_[page_of(port)];
  if (page == &no_page_) {
    own_pages_.push_back(std::make_unique<PortPage>());
    page = own_pages_.back().get();
  }
  return *page;
}

void Machine::map_ports(std::uint16_t first, std::uint16_t count, PortDevice& device) {
  for (std::uint32_t port = first; port < std::uint32_t{first} + count && port <= 0xFFFF; ++port) {
    PortPage& page = port_page(static_cast<std::uint16_t>(port));
    page.devices[port & 0xFF] = &device;
    page.last_read[port & 0xFF] = -1;
  }
}

void Machine::unmap_ports(std::uint16_t first, std::uint16_t count) {
  for (std::uint32_t port = first; port < std::uint32_t{first} + count && port <= 0xFFFF; ++port) {
    // A port with no page is unmapped and never read already.
    if (!has_page(static_cast<std::uint16_t>(port))) continue;
    PortPage& page = *port_pages_[page_of(static_cast<std::uint16_t>(port))];
    page.devices[port & 0xFF] = nullptr;
    page.last_read[port & 0xFF] = -1;
  }
}

void Machine::add_endpoint(HostEndpoint& endpoint) {
  if (std::find(endpoints_.begin(), endpoints_.end(), &endpoint) == endpoints_.end()) {
    endpoints_.push_back(&endpoint);
  }
}

void Machine::remove_endpoint(HostEndpoint& endpoint) { std::erase(endpoints_, &endpoint); }

void Machine::name_serial_line(SerialAccess access, std::uint16_t number, const Line* line) {
  std::erase_if(serial_lines_, [&](const NamedLine& named) {
    return named.access == access && named.number == number;
  });
  if (line != nullptr) serial_lines_.push_back({access, number, line});
}

const Line* Machine::serial_line(SerialAccess access, std::uint16_t number) const {
  for (const NamedLine& named : serial_lines_) {
    if (named.access == access && named.number == number) return named.line;
  }
  return nullptr;
}

void Machine::note_empty_poll() {
  if (++empty_polls_ <= idle_threshold) return;
  // Never sleep inside a hardware interrupt handler: the foreground's next poll will.
  if (hardware_depth_ > 0) return;
  const bool key_check = key_service_depth_ > 0;
  if (!key_check && idle_waits_ >= per_tick_waits && device_polls_free_ > 0) {
    // The same idle round as the key check that slept just now.
    --device_polls_free_;
    return;
  }
  idle_wait(key_check);
}

void Machine::wait_for_event() {
  wait_until(next_deadline(std::chrono::nanoseconds::max()));
  boundary(true);
}

void Machine::idle_wait(bool key_check) {
  // Idle for several waits in a row: nothing the program does is timed by the next tick.
  const bool stretched = key_check && idle_waits_ >= per_tick_waits;
  if (idle_waits_ < per_tick_waits) ++idle_waits_;
  device_polls_free_ = stretched ? idle_threshold : 0;
  wait_until(next_deadline(std::chrono::nanoseconds::max(), stretched ? stretched_wait_ticks : 1));
  // Every tick that fell due meanwhile is delivered here, in order: the timer raises each
  // one as the previous one is taken.
  boundary(true);
}

void Machine::ctrl_break() {
  note_progress();
  ctrl_break_flag_ = true;
  Regs regs;
  int86(vec::ctrl_break, regs);
}

void Machine::release_terminal() {
  for (HostEndpoint* endpoint : endpoints_) endpoint->release_terminal();
}

void Machine::reclaim_terminal() {
  for (HostEndpoint* endpoint : endpoints_) endpoint->reclaim_terminal();
  note_progress();
}

void Machine::catch_up_with_clock(bool waiting) {
  boundaries_to_reading_ = boundaries_per_reading_;
  const auto now = clock_.now();
  if (waiting || now - last_pump_ >= pump_interval) {
    last_pump_ = now;
    pump_host();
  }
  pit_.advance(now);
}

void Machine::pump_host() {
  ++stats_.pumps;
  // By index: an endpoint may add or remove endpoints while it is pumped.
  bool moved = false;
  for (std::size_t i = 0; i < endpoints_.size(); ++i) {
    if (endpoints_[i]->pump()) {
      note_progress();
      moved = true;
    }
  }
  // Nothing came: the polls that follow until the program's next progress or wait need not
  // read again. A program spins through `idle_threshold` empty polls before it waits, and
  // each of those reads was a system call that found nothing (most of an echoed key's
  // cost). What arrives meanwhile ends the wait that follows at once.
  if (!moved && !endpoints_.empty()) descriptors_quiet_ = true;
}

void Machine::deliver_interrupts() {
  while (interrupt_flag_) {
    const auto irq = pic_.deliverable();
    if (!irq) return;
    pic_.acknowledge(*irq);
    if (*irq == 0) pit_.acknowledged();
    ++stats_.interrupts_delivered;
    // The CPU clears the interrupt flag on entry and IRET restores it.
    Regs regs;
    regs.flags = flag::interrupt;
    interrupt_flag_ = false;
    ++hardware_depth_;
    vectors_[static_cast<std::size_t>(pic::vector_base + *irq)](regs);
    --hardware_depth_;
    interrupt_flag_ = true;
    // A tick that fell due while the handler ran is raised before the next delivery.
    if (reading_due()) pit_.advance(clock_.now());
  }
}

std::chrono::nanoseconds Machine::next_deadline(std::chrono::nanoseconds limit,
                                                std::int64_t ticks) const {
  auto deadline = std::min(limit, pit_.due_in(ticks));
  for (const HostEndpoint* endpoint : endpoints_) {
    if (const auto event = endpoint->next_event()) deadline = std::min(deadline, *event);
  }
  return deadline;
}

void Machine::wait_until(std::chrono::nanoseconds deadline) {
  for (HostEndpoint* endpoint : endpoints_) endpoint->before_wait();
  descriptors_.clear();
  for (const HostEndpoint* endpoint : endpoints_) endpoint->descriptors(descriptors_);
  ++stats_.idle_waits;
  const bool woken = clock_.wait_until(deadline, descriptors_);
  if (woken) ++stats_.woken_by_host;
  descriptors_quiet_ = !woken && !descriptors_.empty();
  skips_ = 0;
  boundaries_to_reading_ = 0;  // time went on: the next boundary reads the clock
}

void Machine::bios_timer_tick(Regs&) {
  if (++bios_ticks_ >= ticks_per_day) {
    bios_ticks_ = 0;
    midnight_flag_ = true;
  }
  Regs user;
  int86(vec::user_tick, user);
  outp(pic::command_port, pic::non_specific_eoi);
}

void Machine::dos_ctrl_break(Regs&) { dos_.set_break_pending(); }

}  // namespace pc
