#include "platform/dos.h"

#include <cassert>
#include <span>

#include "platform/ansi_console.h"
#include "platform/bios_keyboard.h"
#include "platform/key_buffer.h"
#include "platform/machine.h"
#include "platform/program_runner.h"

namespace pc {

namespace {
constexpr int tab_width = 8;
constexpr std::uint16_t ctrl_break_key = 0x0000;  // what the BIOS stores for Ctrl-Break
// Function 0Bh's answers in AL.
constexpr std::uint8_t input_waiting = 0xFF;
constexpr std::uint8_t input_none = 0x00;

// A key DOS takes for Ctrl-C: any key whose character is 03h, or Ctrl-Break's 0000h.
bool is_ctrl_c(std::uint16_t key) {
  return key == ctrl_break_key || Regs::low(key) == ascii::ctrl_c;
}

// The error return of DOS: carry set, AX the error code.
void fail(Regs& regs, DosError error) {
  regs.ax = static_cast<std::uint16_t>(error);
  regs.set_carry(true);
}
}  // namespace

// Dispatches one INT 21h call on AH. Display-character of a printable byte with no break
// pending and no key waiting (so no Ctrl-C to look at) is the program's per-character
// output: straight to the console driver.
void Dos::service(Regs& regs) {
  if (regs.ah() == dos_fn::display_character && !break_pending_ && keys_.empty() &&
      regs.dl() >= ' ') {
    ++column_;
    regs.set_al(regs.dl());
    console_.write(regs.dl());
    return;
  }
  dispatch(regs);
}

// Every call but the per-character one: the break, the Ctrl-C check, the functions.
void Dos::dispatch(Regs& regs) {
  if (break_pending_) {
    // A Ctrl-Break also left its 0000h in the key buffer: it is the same break.
    if (keys_.peek() == ctrl_break_key) keys_.pop();
    run_break_handler(regs);
    service(regs);  // re-executed after the handler's IRET
    return;
  }
  switch (regs.ah()) {
    case dos_fn::display_character:
      if (check_ctrl_c()) {
        run_break_handler(regs);
        service(regs);
        return;
      }
      display_character(regs.dl());
      regs.set_al(regs.dl() == ascii::tab ? ' ' : regs.dl());
      break;
    case dos_fn::input_status:
      if (!input_status(regs)) {
        run_break_handler(regs);
        service(regs);
        return;
      }
      break;
    case dos_fn::set_vector:
      machine_.set_vector(regs.al(), regs.vector);
      break;
    case dos_fn::get_vector:
      regs.vector = machine_.get_vector(regs.al());
      break;
    case dos_fn::get_date: {
      const CalendarTime now = machine_.clock().local_time();
      regs.cx = static_cast<std::uint16_t>(now.year);
      regs.set_dh(static_cast<std::uint8_t>(now.month));
      regs.set_dl(static_cast<std::uint8_t>(now.day));
      regs.set_al(static_cast<std::uint8_t>(now.weekday));
      break;
    }
    case dos_fn::get_time: {
      const CalendarTime now = machine_.clock().local_time();
      regs.set_ch(static_cast<std::uint8_t>(now.hour));
      regs.set_cl(static_cast<std::uint8_t>(now.minute));
      regs.set_dh(static_cast<std::uint8_t>(now.second));
      regs.set_dl(static_cast<std::uint8_t>(now.hundredths));
      break;
    }
    case dos_fn::write_handle:
      write_handle(regs);
      break;
    default:
      fail(regs, DosError::invalid_function);
      break;
  }
}

// Runs the program with the host terminal handed over for its time.
std::optional<int> Dos::exec(const std::string& program,
                             const std::vector<std::string>& arguments) {
  if (runner_ == nullptr) return std::nullopt;
  machine_.release_terminal();
  const auto exit_code = runner_->run(program, arguments);
  machine_.reclaim_terminal();
  return exit_code;
}

// The variable's value from the host's lookup; nothing without one.
std::optional<std::string> Dos::environment(std::string_view name) const {
  if (!environment_) return std::nullopt;
  return environment_(name);
}

// The character through the console driver, TAB turned into spaces by DOS itself.
void Dos::display_character(std::uint8_t character) {
  if (character == ascii::tab) {
    do {
      console_.write(' ');
      ++column_;
    } while (column_ % tab_width != 0);
    return;
  }
  console_.write(character);
  if (character == ascii::cr) {
    column_ = 0;
  } else if (character == ascii::bs) {
    if (column_ > 0) --column_;
  } else if (character >= ' ') {
    ++column_;
  }
}

// Function 40h: the console handles byte by byte through 02h, the others to the files.
void Dos::write_handle(Regs& regs) {
  assert(regs.buffer != nullptr || regs.cx == 0);
  const std::span<const std::uint8_t> bytes{static_cast<const std::uint8_t*>(regs.buffer), regs.cx};
  if (regs.bx == stdout_handle || regs.bx == stderr_handle) {
    // The CON device in cooked mode: byte by byte through function 02h, up to a Ctrl-Z.
    std::uint16_t written = 0;
    for (const std::uint8_t byte : bytes) {
      if (byte == ascii::ctrl_z) break;
      Regs one;
      one.set_ah(dos_fn::display_character);
      one.set_dl(byte);
      machine_.int86(vec::dos, one);
      ++written;
    }
    regs.ax = written;
    regs.set_carry(false);
    return;
  }
  if (files_ == nullptr) {
    fail(regs, DosError::invalid_handle);
    return;
  }
  const DosResult<std::size_t> result = files_->write(regs.bx, bytes);
  if (!result.ok()) {
    fail(regs, result.error);
    return;
  }
  regs.ax = static_cast<std::uint16_t>(result.value);
  regs.set_carry(false);
}

// The Ctrl-C check of the character functions: only the first key waiting is looked at,
// and only a Ctrl-C is taken out of the buffer.
bool Dos::check_ctrl_c() {
  const auto key = keys_.peek();
  if (!key || !is_ctrl_c(*key)) return false;
  keys_.pop();
  machine_.note_progress();
  return true;
}

// Function 0Bh through the BIOS keyboard service: the check pumps the host, so a key that
// arrives now is looked at here before the program can read it. False when the first key
// was a Ctrl-C, which is then removed (the caller runs the break).
bool Dos::input_status(Regs& regs) {
  Regs check;
  check.set_ah(keyboard_fn::check);
  machine_.int86(vec::keyboard, check);
  if (check.zero()) {
    regs.set_al(input_none);
    return true;
  }
  if (is_ctrl_c(check.ax)) {
    Regs read;
    read.set_ah(keyboard_fn::read);
    machine_.int86(vec::keyboard, read);
    return false;
  }
  regs.set_al(input_waiting);
  return true;
}

// What DOS does on a Ctrl-C: "^C" and a line end on the console, then INT 23h with the
// caller's registers.
void Dos::run_break_handler(Regs& regs) {
  break_pending_ = false;
  for (const std::uint8_t byte : {std::uint8_t{'^'}, std::uint8_t{'C'}, ascii::cr, ascii::lf}) {
    display_character(byte);
  }
  machine_.int86(vec::ctrl_c, regs);
}

}  // namespace pc
