#include "game/random.h"

#include <cstdint>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/pit.h"

namespace {

constexpr std::uint32_t multiplier = 214013;
constexpr std::uint32_t increment = 2531011;
constexpr unsigned result_shift = 16;
constexpr std::uint32_t result_mask = 0x7FFF;  // 15 bits: 0 to 32767

constexpr std::uint32_t seconds_per_day = 86400;

// The generator's state: all of the sequence that is still to come.
std::uint32_t state = 1;

struct DosDate {
  int year = 1980;
  int month = 1;
  int day = 1;
  friend bool operator==(const DosDate&, const DosDate&) = default;
};

// Today's date from DOS (INT 21h 2Ah).
DosDate dos_date() {
  pc::Regs regs;
  regs.set_ah(pc::dos_fn::get_date);
  pc::int86(pc::vec::dos, regs);
  return {regs.cx, regs.dh(), regs.dl()};
}

// The seconds since midnight from DOS (INT 21h 2Ch).
std::uint32_t dos_seconds_of_day() {
  pc::Regs regs;
  regs.set_ah(pc::dos_fn::get_time);
  pc::int86(pc::vec::dos, regs);
  return std::uint32_t{regs.ch()} * 3600u + std::uint32_t{regs.cl()} * 60u + regs.dh();
}

// Days from 1 January 1970 to a date of the Gregorian calendar (years from 1970 on).
std::uint32_t days_since_1970(const DosDate& date) {
  // Counted from 1 March of year 0, so that the leap day ends a year.
  const int year = date.month <= 2 ? date.year - 1 : date.year;
  const int era = year / 400;
  const int year_of_era = year - era * 400;
  const int month_from_march = date.month > 2 ? date.month - 3 : date.month + 9;
  const int day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  constexpr int days_to_1970 = 719468;
  return static_cast<std::uint32_t>(era * 146097 + day_of_era - days_to_1970);
}

}  // namespace

// Starts the sequence that `seed` fixes.
void game_srand(unsigned seed) { state = seed; }

// The next number of the sequence, 0 to 32767.
int game_rand() {
  state = state * multiplier + increment;
  return static_cast<int>((state >> result_shift) & result_mask);
}

// The local time in seconds since 1970. The date is read again after the time: when
// midnight passed in between, the time is read once more, so that both are of one day.
std::uint32_t clock_seconds() {
  const DosDate date = dos_date();
  std::uint32_t seconds = dos_seconds_of_day();
  const DosDate after = dos_date();
  if (!(after == date)) seconds = dos_seconds_of_day();
  return days_since_1970(after) * seconds_per_day + seconds;
}

// Channel 0's count, latched and read back low byte first, with interrupts off so that
// nothing comes between the latch and the two reads.
std::uint16_t timer_count() {
  pc::disable_interrupts();
  pc::outp(pc::Pit::control_port, pc::Pit::latch_counter0);
  const std::uint8_t low = pc::inp(pc::Pit::counter0_port);
  const std::uint8_t high = pc::inp(pc::Pit::counter0_port);
  pc::enable_interrupts();
  return static_cast<std::uint16_t>(high << 8 | low);
}

namespace {

// One round of a 64-bit mixing function (the splitmix64 step): every bit of the input
// moves about half of the output's bits.
std::uint64_t mixed(std::uint64_t value) {
  value += 0x9E3779B97F4A7C15u;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
  return value ^ (value >> 31);
}

}  // namespace

// A seed no caller can foresee: the timer's count, which runs through 32768 values every
// 27.5 ms, fixes the moment to within a microsecond, and the BIOS tick count and the time
// in seconds tell apart the moments at which it repeats. Each goes through the mix.
std::uint32_t fresh_seed() {
  const std::uint16_t count = timer_count();
  const std::uint32_t ticks = pc::bios_ticks();
  const std::uint32_t seconds = clock_seconds();
  const std::uint64_t value = mixed(mixed(mixed(seconds) ^ ticks) ^ count);
  return static_cast<std::uint32_t>(value ^ (value >> 32));
}

void game_srand_fresh() { game_srand(fresh_seed()); }
