// The program: builds the virtual PC, joins it to Linux (clock, files, program execution,
// signals, the sysop's console) and runs the door on it.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_main.h"
#include "game/usage.h"
#include "host/console.h"
#include "host/posix_dos_files.h"
#include "host/posix_program_runner.h"
#include "host/real_clock.h"
#include "host/serial_setup.h"
#include "host/signals.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

// One run of the door on the machine, from the serial lines to the end of the call; every
// line and the console give their terminals back (modes, screen) when it returns.
int run_door(int argc, char** argv) {
  host::RealClock clock;
  pc::Machine machine(clock);
  host::PosixDosFiles files;
  machine.dos().set_files(&files);
  host::PosixProgramRunner runner;
  machine.dos().set_program_runner(&runner);
  // The DOS environment is the process's. COMSPEC, the sysop's command interpreter, is
  // normally unset (or empty) on Linux: the user's shell stands in for it.
  machine.dos().set_environment([](std::string_view name) -> std::optional<std::string> {
    const std::string variable(name);
    const bool interpreter = variable == "COMSPEC";
    const char* value = std::getenv(variable.c_str());
    if (value != nullptr && (*value != '\0' || !interpreter)) return value;
    if (!interpreter) return std::nullopt;
    const char* shell = std::getenv("SHELL");
    return shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
  });
  host::SignalEndpoint signals(machine);
  machine.add_endpoint(signals);

  // The lines behind the serial ports; a BBS hands a door a connected call, so a line that
  // waits for its caller is waited for before the door starts (a signal gives up), and one
  // that cannot be set up is a failed start.
  host::SerialSetup serial(machine, clock, [](const char* name) { return std::getenv(name); },
                           {argv, static_cast<std::size_t>(argc)});
  if (serial.cannot_start()) return 1;
  std::vector<pc::HostDescriptor> wake;
  signals.descriptors(wake);
  if (!serial.wait_for_callers(wake)) return 1;

  // After the signal handlers, so that curses finds SIGINT and SIGTERM taken and leaves
  // them. When the caller is on standard input and output, the controlling terminal is the
  // caller's: the default is then no console.
  const char* console_setting = std::getenv("OMPAIR_CONSOLE");
  if (console_setting == nullptr && serial.uses_stdio()) console_setting = "none";
  const auto console = host::open_console(machine, console_setting);
  if (console) {
    machine.add_endpoint(*console);
    // The sysop's shell runs on the sysop's terminal, never on the caller's line.
    runner.set_terminal(console->terminal_fd());
  }

  pc::bind_machine(&machine);
  const int status = game_main(argc, argv);
  pc::bind_machine(nullptr);
  if (console) machine.remove_endpoint(*console);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version are answered before anything opens.
  if (const auto status = answer_own_option(argc, argv)) return *status;
  const int status = run_door(argc, argv);
  // Last, once the sysop's screen and every line's terminal modes are given back, so that
  // the line stays on the sysop's terminal and in the BBS's log, at the start of a line.
  if (const char* ended = game_call_ended()) {
    std::fprintf(stderr, "ompair: call ended: %s\n", ended);
  }
  return status;
}
