/* The native reference for an idle node: a bare loop that sleeps in ppoll() for one timer
 * tick (65536/1193182 s, 18.2 a second) at a time and does nothing else, until a signal ends
 * it. What it costs is the least a process that wakes for every tick can cost here.
 *
 *   native_ticker
 */
#define _GNU_SOURCE
#include <poll.h>
#include <stddef.h>
#include <time.h>

int main(void) {
  const long tick_ns = 65536L * 1000000000L / 1193182L;
  const struct timespec tick = {0, tick_ns};
  for (;;) ppoll(NULL, 0, &tick, NULL);
}
