#include "bench/process_usage.h"

#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace bench {

namespace {

// The number after `key` on the first line of `path` that starts with it; 0 if none.
std::uint64_t field_of(const std::string& path, const std::string& key) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind(key, 0) == 0) {
      std::uint64_t value = 0;
      std::istringstream(line.substr(key.size())) >> value;
      return value;
    }
  }
  return 0;
}

// Field 15 of /proc/<pid>/stat, the time spent in the kernel, in clock ticks. The name in
// parentheses is field 2 and may hold blanks, so fields are counted after its last ')'.
std::chrono::nanoseconds system_time(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto after_name = text.rfind(')');
  if (after_name == std::string::npos) return {};
  std::istringstream fields(text.substr(after_name + 2));
  std::string field;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 15) {
      return std::chrono::nanoseconds{std::stoll(field) * 1'000'000'000 / sysconf(_SC_CLK_TCK)};
    }
  }
  return {};
}

}  // namespace

ProcessUsage process_usage(pid_t pid) {
  ProcessUsage used;
  clockid_t clock{};
  timespec ts{};
  if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &ts) == 0) {
    used.cpu = std::chrono::seconds{ts.tv_sec} + std::chrono::nanoseconds{ts.tv_nsec};
  }
  used.system = system_time(pid);
  std::error_code error;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    used.wakeups += field_of(task.path().string() + "/status", "voluntary_ctxt_switches:");
  }
  return used;
}

std::uint64_t pss_kb(pid_t pid) {
  return field_of("/proc/" + std::to_string(pid) + "/smaps_rollup", "Pss:");
}

double core_percent(std::chrono::nanoseconds used, std::chrono::nanoseconds wall) {
  if (wall.count() <= 0) return 0;
  return 100.0 * static_cast<double>(used.count()) / static_cast<double>(wall.count());
}

}  // namespace bench
