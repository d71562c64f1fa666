// Instructions per byte shown, counted by callgrind: the door run twice under callgrind
// (log-in, H NS with a help file of a small and then a large size, quit), and the
// difference of the two runs' instruction counts over the difference of their files'
// sizes, so that start-up, log-in and exit cancel out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace bench {

struct CallgrindSetup {
  std::string valgrind;  // its path
  std::string data;      // the sample data for the play folders
  std::size_t small_bytes = 0;
  std::size_t large_bytes = 0;
  // Where each run's callgrind file is kept (for callgrind_annotate), or nowhere.
  std::string keep_folder;
};

// The door `program` with its caller behind COM1's UART or FOSSIL port 0, the sysop's
// console off or on (a pseudo-terminal that a thread drains); nothing (said) on failure.
// A kept file is named `name` with the file's size: uart-console-off-163840.callgrind.
std::optional<double> door_instructions_per_byte(const CallgrindSetup& setup,
                                                 const std::string& program, bool fossil,
                                                 bool console);
// The native sender sending the same files.
std::optional<double> native_instructions_per_byte(const CallgrindSetup& setup,
                                                   const std::string& native_sender);

}  // namespace bench
