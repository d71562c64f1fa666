#include "bench/door_process.h"

#include <cstdlib>

namespace bench {

namespace {

// What the door writes on standard error once its line listens; the port follows.
constexpr char listening[] = "waits for a caller on 127.0.0.1:";
constexpr char telnet_line[] = "TCP-LISTEN:0,telnet";
// Slow enough for a door under callgrind to start.
constexpr std::chrono::seconds start_timeout{30};

}  // namespace

bool DoorProcess::start(const DoorSetup& setup) {
  Launch launch;
  launch.command = setup.tool;
  launch.command.push_back(setup.program);
  launch.command.emplace_back("GENERIC.SYS");
  if (setup.fossil) launch.command.emplace_back("PORT:F:1");
  launch.folder = setup.folder;
  launch.listening = listening;
  launch.environment = {
      {"OMPAIR_COM1", setup.fossil ? std::nullopt : std::optional<std::string>(telnet_line)},
      {"OMPAIR_FOSSIL0", setup.fossil ? std::optional<std::string>(telnet_line) : std::nullopt},
      {"OMPAIR_CONSOLE", setup.console},
  };
  if (std::getenv("TERM") == nullptr) launch.environment.emplace_back("TERM", "xterm-256color");
  return process_.start(launch, start_timeout);
}

}  // namespace bench
