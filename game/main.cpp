// The program: builds the virtual PC, joins it to Linux (clock, files, program execution,
// signals, the sysop's console) and runs the door on it.
#include <cstdlib>

#include "game/game_main.h"
#include "host/console.h"
#include "host/posix_dos_files.h"
#include "host/program_runner.h"
#include "host/real_clock.h"
#include "host/signals.h"
#include "platform/machine.h"
#include "platform/pc.h"

int main(int argc, char** argv) {
  host::RealClock clock;
  pc::Machine machine(clock);
  host::PosixDosFiles files;
  machine.dos().set_files(&files);
  host::PosixProgramRunner runner;
  machine.dos().set_program_runner(&runner);
  host::SignalEndpoint signals(machine);
  machine.add_endpoint(signals);
  // After the signal handlers, so that curses finds SIGINT and SIGTERM taken and leaves them.
  const auto console = host::open_console(machine, std::getenv("OMPAIR_CONSOLE"));
  if (console) machine.add_endpoint(*console);

  pc::bind_machine(&machine);
  const int status = game_main(argc, argv);
  pc::bind_machine(nullptr);
  return status;
}
