/* The native reference for a key's echo: a plain C server on the same kind of TCP socket as
 * the door's line (127.0.0.1, a port the kernel picks, TCP_NODELAY), which waits in poll()
 * as the door does and answers each key as the door's prompt does: a printable key as
 * itself, a backspace as backspace, blank, backspace. It says where it listens on standard
 * error ("native_echo waits for a caller on 127.0.0.1:PORT"), takes one caller, and ends when
 * the caller hangs up.
 *
 *   native_echo
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

/* Writes all of `length` bytes; 0 when the caller is gone. */
static int write_all(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = send(fd, bytes, length, MSG_NOSIGNAL);
    if (n <= 0) return 0;
    bytes += n;
    length -= (size_t)n;
  }
  return 1;
}

int main(void) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, (struct sockaddr*)&address, sizeof address) != 0 ||
      listen(listener, 1) != 0 || getsockname(listener, (struct sockaddr*)&address, &length) != 0) {
    perror("native_echo");
    return 1;
  }
  fprintf(stderr, "native_echo waits for a caller on 127.0.0.1:%u\n", ntohs(address.sin_port));
  const int caller = accept(listener, NULL, NULL);
  if (caller < 0) return 1;
  close(listener);
  const int on = 1;
  setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  for (;;) {
    struct pollfd p = {caller, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) continue;
    char keys[256];
    const ssize_t n = read(caller, keys, sizeof keys);
    if (n <= 0) break;
    char echo[3 * sizeof keys];
    size_t out = 0;
    for (ssize_t i = 0; i < n; ++i) {
      if (keys[i] == '\b') {
        memcpy(echo + out, "\b \b", 3);
        out += 3;
      } else {
        echo[out++] = keys[i];
      }
    }
    if (!write_all(caller, echo, out)) break;
  }
  close(caller);
  return 0;
}
