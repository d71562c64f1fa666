/* The native reference for output: a plain C program that sends a file to a caller as fast
 * as the socket takes it, each FFh doubled as telnet sends a data byte FFh (so that the
 * caller reads what it reads from the door).
 *
 *   native_sender FILE          listens on 127.0.0.1 (a port the kernel picks, said on
 *                               standard error as "native_sender waits for a caller on
 *                               127.0.0.1:PORT"), takes one caller, and sends the whole file
 *                               for every line (ended by CR) the caller sends, until the
 *                               caller hangs up
 *   native_sender --fd N FILE   writes the file to descriptor N, which it inherited, and
 *                               ends: what a program's first screen costs from its exec on
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

/* The file with every FFh doubled, in `*text` (allocated); its length, or -1. */
static long read_doubled(const char* path, char** text) {
  FILE* file = fopen(path, "rb");
  if (file == NULL || fseek(file, 0, SEEK_END) != 0) return -1;
  const long size = ftell(file);
  rewind(file);
  unsigned char* plain = malloc(size > 0 ? (size_t)size : 1);
  char* out = malloc(2 * (size > 0 ? (size_t)size : 1));
  long length = -1;
  if (size >= 0 && plain != NULL && out != NULL &&
      fread(plain, 1, (size_t)size, file) == (size_t)size) {
    length = 0;
    for (long i = 0; i < size; ++i) {
      out[length++] = (char)plain[i];
      if (plain[i] == 0xFF) out[length++] = (char)plain[i];
    }
  }
  fclose(file);
  free(plain);
  *text = out;
  return length;
}

/* Writes all of `length` bytes; 0 when the caller is gone. */
static int write_all(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n <= 0) return 0;
    bytes += n;
    length -= (size_t)n;
  }
  return 1;
}

/* Sends the text for every line the caller sends, until the caller hangs up. */
static int serve(const char* text, size_t length) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t address_length = sizeof address;
  if (listener < 0 || bind(listener, (struct sockaddr*)&address, sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, (struct sockaddr*)&address, &address_length) != 0) {
    perror("native_sender");
    return 1;
  }
  fprintf(stderr, "native_sender waits for a caller on 127.0.0.1:%u\n", ntohs(address.sin_port));
  const int caller = accept(listener, NULL, NULL);
  if (caller < 0) return 1;
  close(listener);
  const int on = 1;
  setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  char keys[256];
  ssize_t n;
  while ((n = read(caller, keys, sizeof keys)) > 0) {
    if (memchr(keys, '\r', (size_t)n) != NULL && !write_all(caller, text, length)) break;
  }
  close(caller);
  return 0;
}

int main(int argc, char** argv) {
  const int handed = argc == 4 && strcmp(argv[1], "--fd") == 0;
  if (argc != 2 && !handed) {
    fprintf(stderr, "usage: native_sender FILE | native_sender --fd N FILE\n");
    return 2;
  }
  char* text = NULL;
  const long length = read_doubled(argv[argc - 1], &text);
  if (length < 0) {
    perror(argv[argc - 1]);
    return 1;
  }
  if (handed) return write_all(atoi(argv[2]), text, (size_t)length) ? 0 : 1;
  return serve(text, (size_t)length);
}
