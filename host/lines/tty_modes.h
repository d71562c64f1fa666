// Terminal modes for the lines, and the modes of descriptors the program changes but does
// not own (standard input a BBS handed over, a serial device the BBS keeps open), kept and
// put back on every way out: by their keeper's destructor, on std::exit (an atexit
// handler) and on a crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT: a handler
// that puts them back with tcsetattr and fcntl, then hands the signal to the handler that
// was there before, or to the default action, so that the process still dies of it).
#pragma once

#include <termios.h>

namespace host {

// Raw modes for a caller's terminal: bytes pass unchanged both ways, 8 bits, no echo, no
// line editing, no signals from ^C ^\ ^Z, no ^S/^Q flow control, CR not turned into LF.
void make_raw(termios& modes);
// Raw modes for a serial device: as make_raw, but the speed, character size, parity and
// stop bits the BBS set are kept; CLOCAL set (open and read do not wait for DCD) and HUPCL
// cleared (closing the device must not drop DTR and hang up the BBS's modem).
void make_device_raw(termios& modes);

class SavedModes {
 public:
  // How many descriptors can be kept for the exit and crash paths at a time.
  static constexpr int slots = 8;

  // Remembers `fd`'s file status flags, and its terminal modes when it is a terminal.
  // With `clear_hupcl` the modes given back have HUPCL cleared.
  SavedModes(int fd, bool clear_hupcl);
  // Puts them back.
  ~SavedModes();
  SavedModes(const SavedModes&) = delete;
  SavedModes& operator=(const SavedModes&) = delete;

  bool terminal() const { return terminal_; }
  // The terminal modes found, as they will be given back (meaningful when terminal()).
  const termios& modes() const { return modes_; }
  // Puts the flags and modes back now, once.
  void restore();

 private:
  int fd_ = -1;
  int flags_ = -1;
  bool terminal_ = false;
  termios modes_{};
  int slot_ = -1;  // in the table the exit and crash paths read; -1 when it was full
  bool restored_ = false;
};

}  // namespace host
