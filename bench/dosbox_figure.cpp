/*
 * Measures the processor share and memory of a DOSBox that runs one DOS program from a temporary
 * drive folder. Processor use is read before and after the span, so that start-up stays out of the
 * difference. When something prevents a figure, the reason goes into unavailable, which callers
 * should look at before the numbers.
 */
#include "bench/dosbox_figure.h"

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <thread>

#include "bench/child_process.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

// DOSBox starts its program after its own start-up; the figures are taken after this.
constexpr std::chrono::seconds settle{3};

}  // namespace

DosboxFigures measure_dosbox(const std::string& dos_program, std::chrono::seconds span) {
  DosboxFigures figures;
  std::string dosbox;
  // The first of these names found in PATH is used.
  for (const char* name : {"dosbox", "dosbox-staging", "dosbox-x"}) {
    dosbox = find_program(name);
    if (!dosbox.empty()) break;
  }
  if (dosbox.empty()) {
    figures.unavailable = "not installed";
    return figures;
  }
  if (dos_program.empty() || !fs::exists(dos_program)) {
    figures.unavailable = "POLLKEYS.COM was not built (no GNU assembler for x86 here)";
    return figures;
  }
  // A drive C: of its own holding the program, which DOSBox starts at once; no window and
  // no sound device.
  std::string drive = (fs::temp_directory_path() / "ompair-dosbox-XXXXXX").string();
  // mkdtemp replaces the Xs in place, so drive holds the real path from here on.
  if (mkdtemp(drive.data()) == nullptr) {
    figures.unavailable = "no folder for its drive C:";
    return figures;
  }
  std::error_code error;
  fs::copy_file(dos_program, fs::path(drive) / "POLLKEYS.COM", error);
  {
    // The inner block ends the emulator before its drive folder is removed.
    ChildProcess emulator;
    Launch launch;
    launch.command = {dosbox, "-c", "mount c " + drive, "-c", "c:", "-c", "POLLKEYS.COM"};
    launch.environment = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
    // No listening text is set, so start() returns without waiting, and the settling time has to
    // cover the start-up.
    if (!emulator.start(launch)) {
      figures.unavailable = "it did not start";
    } else {
      std::this_thread::sleep_for(settle);
      const auto before = emulator.usage();
      const auto start = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(span);
      const auto after = emulator.usage();
      // The elapsed time is measured again because a sleep can last longer than span.
      figures.core_percent =
          core_percent(after.cpu - before.cpu, std::chrono::steady_clock::now() - start);
      figures.pss_kb = emulator.pss_kb();
      if (figures.pss_kb == 0) figures.unavailable = "it ended before it was measured";
      emulator.signal(SIGTERM);
      emulator.finish(std::chrono::seconds{5});
    }
  }
  fs::remove_all(drive, error);
  return figures;
}

}  // namespace bench
