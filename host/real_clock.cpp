#include "host/real_clock.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <vector>

namespace host {

pc::Nanoseconds RealClock::now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return pc::Nanoseconds{std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec};
}

pc::CalendarTime RealClock::local_time() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (!calendar_valid_ || ts.tv_sec != calendar_second_) {
    // localtime_r alone never looks at TZ or the zone file again: tzset does (a stat of
    // the zone file), once a second at most.
    tzset();
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    calendar_.year = local.tm_year + 1900;
    calendar_.month = local.tm_mon + 1;
    calendar_.day = local.tm_mday;
    calendar_.weekday = local.tm_wday;
    calendar_.hour = local.tm_hour;
    calendar_.minute = local.tm_min;
    calendar_.second = local.tm_sec;
    calendar_second_ = ts.tv_sec;
    calendar_valid_ = true;
    ++conversions_;
  }
  pc::CalendarTime t = calendar_;
  t.hundredths = static_cast<int>(ts.tv_nsec / 10'000'000);
  return t;
}

bool RealClock::wait_until(pc::Nanoseconds deadline,
                           std::span<const pc::HostDescriptor> descriptors) {
  // The list is kept between waits: an idle door waits 18.2 times a second.
  std::vector<pollfd>& fds = poll_list_;
  fds.clear();
  for (const auto& d : descriptors) {
    if (d.fd < 0) continue;
    short events = 0;
    if (d.readable) events |= POLLIN;
    if (d.writable) events |= POLLOUT;
    fds.push_back(pollfd{d.fd, events, 0});
  }
  for (;;) {
    const auto left = deadline - now();
    if (left <= pc::Nanoseconds::zero()) return false;
    const timespec timeout{static_cast<time_t>(left.count() / 1'000'000'000),
                           static_cast<long>(left.count() % 1'000'000'000)};
    const int ready = ppoll(fds.data(), fds.size(), &timeout, nullptr);
    if (ready > 0) return true;
    if (ready == 0) return false;
    // A signal: its handler wrote to a self-pipe that is among the descriptors, or it
    // was one we do not care about; either way, look again.
    if (errno != EINTR) return false;
  }
}

}  // namespace host
