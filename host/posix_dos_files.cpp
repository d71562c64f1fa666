#include "host/posix_dos_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "host/signals.h"

namespace host {

using pc::Access;
using pc::DosError;
using pc::DosResult;
using pc::FileHandle;
using pc::SeekOrigin;
using pc::Sharing;
using pc::Translation;

namespace {

static_assert(sizeof(off_t) == 8, "the sharing sentinels lie above 4 GiB");

constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::uint8_t line_feed = 0x0A;
constexpr FileHandle first_handle = 5;
// DOS positions, lengths and lock ranges are 32-bit: all of them lie below 4 GiB.
constexpr std::uint64_t dos_offset_limit = std::uint64_t{1} << 32;
constexpr std::uint32_t dos_max_position = std::numeric_limits<std::uint32_t>::max();
constexpr mode_t new_file_mode = 0666;  // less the umask, as open(2) applies it
constexpr short read_lock = F_RDLCK;
constexpr short write_lock = F_WRLCK;
constexpr short no_lock = F_UNLCK;
constexpr int create_attempts = 8;
// The pause between two tries of the sharing guard.
constexpr std::chrono::milliseconds guard_pause{10};

// Sharing modes between processes (DOS with SHARE, INT 21h 3Dh AL bits 6-4).
//
// Each open holds a read lock (F_RDLCK) on one sentinel byte for each thing it is or does:
//   has_read       it has read access
//   has_write      it has write access
//   denies_read    its sharing mode denies read (deny all, deny read)
//   denies_write   its sharing mode denies write (deny all, deny write)
//   compatibility  it is a compatibility-mode open
//   shared         it is not (one of the four deny modes)
// F_OFD_GETLK with F_WRLCK on a byte reports a lock that any other open file description
// holds there, in our process or another, and never one of our own description; read locks
// never block each other, so any number of opens can hold the same byte. A new open
// conflicts when
//   it reads and a byte denies_read is held;   it writes and denies_write is held;
//   it denies read and has_read is held;       it denies write and has_write is held;
//   it is compatibility and shared is held;    it is not and compatibility is held;
//   it is compatibility and compatibility is held, unless this object already has a
//   compatibility open of the file: then no other machine holds one, as its open would
//   have seen ours.
// That is SHARE's two-way rule: the new access must not be denied by an existing open's
// sharing, nor an existing open's access by the new sharing; compatibility mode conflicts
// with every other mode and, between machines, with itself. So deny all fails while anyone
// has the file open (every open holds has_read or has_write), and every open fails while
// someone holds the file deny all.
//
// Claiming and testing happen under the guard byte, write-locked, so that two opens cannot
// both test before either has claimed. The guard is taken without blocking and tried again
// for a bounded time (take_guard): a process stopped while it held the guard, or another
// program's lock over the whole file, makes the open fail with sharing_violation, never hang. The
// claims come before the test; an open that fails closes its descriptor, which drops them. A
// descriptor that is read-only (a file with the read-only attribute, or one we may not write)
// cannot take a write lock, so it read-locks the guard: that still shuts out every writable open
// while it claims and tests, but not other read-only ones. Two of those racing may both see the
// other's claim and both fail; they never both succeed, as each tests after it has claimed.
enum class Sentinel : off_t {
  guard = 0,
  has_read = 1,
  has_write = 2,
  denies_read = 3,
  denies_write = 4,
  compatibility = 5,
  shared = 6,
};
constexpr off_t sentinel_base = off_t{1} << 33;
static_assert(static_cast<std::uint64_t>(sentinel_base) > dos_offset_limit);

// The file offset of a sentinel byte.
constexpr off_t sentinel_offset(Sentinel byte) { return sentinel_base + static_cast<off_t>(byte); }

struct SharingRule {
  bool compatibility;
  bool denies_read;
  bool denies_write;
};
// Indexed by the sharing mode (open mode bits 6-4).
constexpr auto sharing_rules = std::to_array<SharingRule>({
    {true, false, false},   // 000 compatibility
    {false, true, true},    // 001 deny read/write
    {false, false, true},   // 010 deny write
    {false, true, false},   // 011 deny read
    {false, false, false},  // 100 deny none
});
static_assert(sharing_rules.size() == static_cast<std::size_t>(Sharing::deny_none) + 1);

// Whether the access and sharing values are ones DOS defines (invalid_access otherwise).
bool valid_mode(Access access, Sharing sharing) {
  return access <= Access::read_write && sharing <= Sharing::deny_none;
}

struct Range {
  std::uint32_t offset;
  std::uint32_t length;
};

// Whether the lock covers any byte of [start, start + length).
bool overlaps(Range lock, std::uint64_t start, std::uint64_t length) {
  return start < std::uint64_t{lock.offset} + lock.length && lock.offset < start + length;
}

struct OpenFile {
  int fd = -1;
  bool fd_writable = false;  // the host descriptor is O_RDWR (else O_RDONLY)
  dev_t device = 0;
  ino_t inode = 0;
  Access access = Access::read;
  Sharing sharing = Sharing::compatibility;
  Translation translation = Translation::binary;
  std::uint32_t position = 0;
  std::vector<Range> locks;  // taken through this handle, in no particular order

  bool can_read() const { return access != Access::write; }
  bool can_write() const { return access != Access::read; }
  bool same_file(const OpenFile& other) const {
    return device == other.device && inode == other.inode;
  }
};

// Sets or clears an OFD lock on [start, start + length) without waiting; 0 or the errno
// (EAGAIN or EACCES: another open file description holds a conflicting lock).
int set_lock(int fd, short type, off_t start, off_t length) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = start;
  request.l_len = length;
  request.l_pid = 0;  // required for OFD locks
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &request) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

bool held_elsewhere(int error) { return error == EAGAIN || error == EACCES; }

// Sleeps for `pause` between two tries of a lock. A signal that ends the call ends it early
// (the self-pipe wakes the poll); any other wake-up sleeps out the rest.
void pause_between_tries(std::chrono::milliseconds pause) {
  const auto until = std::chrono::steady_clock::now() + pause;
  pollfd wake{SignalEndpoint::wake_descriptor(), POLLIN, 0};
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || SignalEndpoint::ending_pending()) return;
    const int timeout = static_cast<int>(left.count());
    if (wake.fd >= 0 && poll(&wake, 1, timeout) == 1) {
      if (SignalEndpoint::ending_pending()) return;
      wake.fd = -1;  // a byte the machine has not drained yet: sleep without the pipe
    } else if (wake.fd < 0) {
      poll(nullptr, 0, timeout);
    }
  }
}

// Takes the sharing guard as DOS's sharing retries do: tries `tries` times, `pause` apart,
// and gives up at once when a signal that ends the call arrives. The guard is held only
// while an open claims and tests, so a guard held all that time belongs to a process that
// stopped there (SIGSTOP, a debugger) or to another program's lock over the whole file.
// 0 or the errno of the last try.
int take_guard(int fd, short type, int tries, std::chrono::milliseconds pause) {
  for (int attempt = 1;; ++attempt) {
    const int error = set_lock(fd, type, sentinel_offset(Sentinel::guard), 1);
    if (!held_elsewhere(error) || attempt >= tries || SignalEndpoint::ending_pending()) {
      return error;
    }
    pause_between_tries(pause);
  }
}

// Whether another open file description holds a lock on [start, start + length) that a
// lock of `type` would conflict with; nothing when the file system cannot tell.
std::optional<bool> locked_elsewhere(int fd, short type, off_t start, off_t length) {
  struct flock query {};
  query.l_type = type;
  query.l_whence = SEEK_SET;
  query.l_start = start;
  query.l_len = length;
  query.l_pid = 0;
  if (fcntl(fd, F_OFD_GETLK, &query) != 0) return std::nullopt;
  return query.l_type != no_lock;
}

// Takes the open's place among the opens of the file, as the comment on Sentinel explains:
// none, sharing_violation, or access_denied when the file system cannot lock. On failure
// the caller closes the descriptor, which drops whatever was claimed.
DosError claim_sharing(int fd, bool fd_writable, Access access, Sharing sharing,
                       bool compatibility_held_here, int guard_tries) {
  const SharingRule rule = sharing_rules[static_cast<std::size_t>(sharing)];
  std::vector<Sentinel> claims;
  std::vector<Sentinel> conflicts;
  if (access != Access::write) {
    claims.push_back(Sentinel::has_read);
    conflicts.push_back(Sentinel::denies_read);
  }
  if (access != Access::read) {
    claims.push_back(Sentinel::has_write);
    conflicts.push_back(Sentinel::denies_write);
  }
  if (rule.compatibility) {
    claims.push_back(Sentinel::compatibility);
    conflicts.push_back(Sentinel::shared);
    if (!compatibility_held_here) conflicts.push_back(Sentinel::compatibility);
  } else {
    claims.push_back(Sentinel::shared);
    conflicts.push_back(Sentinel::compatibility);
    if (rule.denies_read) {
      claims.push_back(Sentinel::denies_read);
      conflicts.push_back(Sentinel::has_read);
    }
    if (rule.denies_write) {
      claims.push_back(Sentinel::denies_write);
      conflicts.push_back(Sentinel::has_write);
    }
  }

  const short guard_type = fd_writable ? write_lock : read_lock;
  const int guard = take_guard(fd, guard_type, guard_tries, guard_pause);
  if (held_elsewhere(guard)) return DosError::sharing_violation;
  if (guard != 0) return DosError::access_denied;
  for (const Sentinel byte : claims) {
    // Only another program's lock over the sentinels keeps a read lock out.
    const int error = set_lock(fd, read_lock, sentinel_offset(byte), 1);
    if (held_elsewhere(error)) return DosError::sharing_violation;
    if (error != 0) return DosError::access_denied;
  }
  for (const Sentinel byte : conflicts) {
    const auto taken = locked_elsewhere(fd, write_lock, sentinel_offset(byte), 1);
    if (!taken) return DosError::access_denied;
    if (*taken) return DosError::sharing_violation;
  }
  set_lock(fd, no_lock, sentinel_offset(Sentinel::guard), 1);
  return DosError::none;
}

// Whether the path's directory exists, which tells a missing file from a missing path.
bool parent_is_directory(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  struct stat status {};
  return stat(parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The DOS error for a path that stat, open or unlink refused with `error`.
DosError path_error(const std::string& path, int error) {
  switch (error) {
    case ENOENT:
      return parent_is_directory(path) ? DosError::file_not_found : DosError::path_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosError::path_not_found;
    case EMFILE:
    case ENFILE:
      return DosError::too_many_open_files;
    default:  // EACCES, EPERM, EISDIR, EROFS, ETXTBSY, ...
      return DosError::access_denied;
  }
}

// The DOS error for a read, write or truncate that failed with `error`.
DosError io_error(int error) {
  return error == EBADF ? DosError::invalid_handle : DosError::access_denied;
}

// open(2) with the flags every handle gets, retried when a signal interrupts it.
int open_descriptor(const std::string& path, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Reads up to `count` bytes at `offset`, stopping only at end of file; the count read, or
// nothing (errno set) when nothing could be read.
std::optional<std::size_t> read_at(int fd, std::uint8_t* data, std::size_t count,
                                   std::uint64_t offset) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = pread(fd, data + done, count - done, static_cast<off_t>(offset + done));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (done == 0) return std::nullopt;
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// Writes the bytes at `offset`, stopping early only when the file system refuses more (a
// full disk); the count written, or nothing (errno set) when nothing could be written.
std::optional<std::size_t> write_at(int fd, std::span<const std::uint8_t> bytes,
                                    std::uint64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      if (done == 0) return std::nullopt;
      break;
    }
    if (put == 0) break;
    done += static_cast<std::size_t>(put);
  }
  return done;
}

// The bytes as a text-mode write puts them in the file: each LF preceded by a CR.
std::vector<std::uint8_t> to_file_text(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const std::uint8_t byte : bytes) {
    if (byte == line_feed) out.push_back(carriage_return);
    out.push_back(byte);
  }
  return out;
}

// How many of the caller's bytes a text-mode write put in the file when only the first
// `written` bytes of their expansion reached it.
std::size_t text_bytes_written(std::span<const std::uint8_t> bytes, std::size_t written) {
  std::size_t count = 0;
  std::size_t used = 0;
  for (const std::uint8_t byte : bytes) {
    used += byte == line_feed ? 2 : 1;
    if (used > written) break;
    ++count;
  }
  return count;
}

}  // namespace

struct PosixDosFiles::Impl {
  explicit Impl(int tries) : guard_tries(tries) {}

  std::vector<std::optional<OpenFile>> slots;  // slot i is handle first_handle + i
  int guard_tries;

  ~Impl() {
    for (auto& slot : slots) {
      if (slot) ::close(slot->fd);
    }
  }

  // The open file behind a handle, or null.
  OpenFile* find(FileHandle handle) {
    if (handle < first_handle) return nullptr;
    const std::size_t index = handle - first_handle;
    if (index >= slots.size() || !slots[index]) return nullptr;
    return &*slots[index];
  }

  // Whether this object has a compatibility-mode open of the file.
  bool compatibility_open(const OpenFile& file) const {
    return std::any_of(slots.begin(), slots.end(), [&](const auto& slot) {
      return slot && slot->same_file(file) && slot->sharing == Sharing::compatibility;
    });
  }

  // Whether a lock taken through one of our handles of the file covers any byte of the
  // range; `self` itself counts only when asked (DOS refuses to lock over one's own lock,
  // but one's own locks never block one's own reads and writes).
  bool locked_here(const OpenFile& self, std::uint64_t start, std::uint64_t length,
                   bool count_self) const {
    for (const auto& slot : slots) {
      if (!slot || !slot->same_file(self)) continue;
      if (&*slot == &self && !count_self) continue;
      for (const Range lock : slot->locks) {
        if (overlaps(lock, start, length)) return true;
      }
    }
    return false;
  }

  // Whether a read (read_lock) or write (write_lock) of the range is kept out by a lock
  // that another handle holds, ours (the table) or another description's (the kernel).
  bool io_blocked(const OpenFile& file, std::uint64_t start, std::uint64_t length,
                  short type) const {
    if (start >= dos_offset_limit) return false;
    length = std::min(length, dos_offset_limit - start);
    if (length == 0) return false;
    if (locked_here(file, start, length, false)) return true;
    const auto taken =
        locked_elsewhere(file.fd, type, static_cast<off_t>(start), static_cast<off_t>(length));
    return !taken || *taken;
  }

  // Makes a handle of a descriptor just opened: checks that it is a regular file, takes
  // its sharing place and, for create, truncates it once admitted. Closes it on failure.
  DosResult<FileHandle> adopt(int fd, bool fd_writable, Access access, Sharing sharing,
                              Translation translation, bool truncate) {
    OpenFile file;
    file.fd = fd;
    file.fd_writable = fd_writable;
    file.access = access;
    file.sharing = sharing;
    file.translation = translation;
    struct stat status {};
    DosError error = DosError::none;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      error = DosError::access_denied;
    } else {
      file.device = status.st_dev;
      file.inode = status.st_ino;
      error =
          claim_sharing(fd, fd_writable, access, sharing, compatibility_open(file), guard_tries);
    }
    if (error == DosError::none && truncate && ftruncate(fd, 0) != 0) error = io_error(errno);
    if (error == DosError::none) {
      auto free_slot = std::find_if(slots.begin(), slots.end(),
                                    [](const auto& slot) { return !slot.has_value(); });
      if (free_slot == slots.end()) {
        if (slots.size() >= std::size_t{std::numeric_limits<FileHandle>::max()} - first_handle) {
          error = DosError::too_many_open_files;
        } else {
          free_slot = slots.emplace(slots.end());
        }
      }
      if (error == DosError::none) {
        *free_slot = std::move(file);
        return {static_cast<FileHandle>(first_handle + (free_slot - slots.begin())),
                DosError::none};
      }
    }
    ::close(fd);
    return {0, error};
  }
};

PosixDosFiles::PosixDosFiles(std::chrono::milliseconds sharing_wait)
    : impl_(std::make_unique<Impl>(
          static_cast<int>(std::max<std::int64_t>(1, sharing_wait / guard_pause)))) {}

PosixDosFiles::~PosixDosFiles() = default;

DosResult<FileHandle> PosixDosFiles::open(const std::string& path, Access access, Sharing sharing,
                                          Translation translation) {
  if (!valid_mode(access, sharing)) return {0, DosError::invalid_access};
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return {0, path_error(path, errno)};
  if (!S_ISREG(status.st_mode)) return {0, DosError::access_denied};
  const bool writes = access != Access::read;
  const bool read_only_attribute = (status.st_mode & S_IWUSR) == 0;
  // Checked here and not left to the kernel, which lets root write anything.
  if (writes && read_only_attribute) return {0, DosError::access_denied};

  // O_RDWR wherever we may write, since OFD write locks need a writable descriptor; a
  // read-only file, or one we may only read, gets O_RDONLY and read locks.
  int fd = -1;
  bool fd_writable = false;
  if (!read_only_attribute) {
    fd = open_descriptor(path, O_RDWR);
    fd_writable = fd >= 0;
  }
  if (fd < 0 && !writes && (read_only_attribute || errno == EACCES || errno == EROFS)) {
    fd = open_descriptor(path, O_RDONLY);
  }
  if (fd < 0) return {0, path_error(path, errno)};
  return impl_->adopt(fd, fd_writable, access, sharing, translation, false);
}

DosResult<FileHandle> PosixDosFiles::create(const std::string& path, Sharing sharing,
                                            Translation translation) {
  if (!valid_mode(Access::read_write, sharing)) return {0, DosError::invalid_access};
  // A new file is made with O_EXCL; an existing one is opened without O_TRUNC and cut only
  // once its sharing check has let us in, so that a file held deny-all elsewhere is kept.
  for (int attempt = 0; attempt < create_attempts; ++attempt) {
    int fd = open_descriptor(path, O_RDWR | O_CREAT | O_EXCL, new_file_mode);
    if (fd >= 0) {
      return impl_->adopt(fd, true, Access::read_write, sharing, translation, false);
    }
    if (errno != EEXIST) return {0, path_error(path, errno)};
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
      if (errno == ENOENT) continue;  // removed in between: create it after all
      return {0, path_error(path, errno)};
    }
    // DOS will not create over a read-only file; the check is ours, as root may write it.
    if (!S_ISREG(status.st_mode) || (status.st_mode & S_IWUSR) == 0) {
      return {0, DosError::access_denied};
    }
    fd = open_descriptor(path, O_RDWR);
    if (fd >= 0) return impl_->adopt(fd, true, Access::read_write, sharing, translation, true);
    if (errno != ENOENT) return {0, path_error(path, errno)};
  }
  return {0, DosError::access_denied};
}

DosResult<FileHandle> PosixDosFiles::create_new(const std::string& path, Sharing sharing,
                                                Translation translation) {
  if (!valid_mode(Access::read_write, sharing)) return {0, DosError::invalid_access};
  const int fd = open_descriptor(path, O_RDWR | O_CREAT | O_EXCL, new_file_mode);
  if (fd < 0) return {0, errno == EEXIST ? DosError::file_exists : path_error(path, errno)};
  return impl_->adopt(fd, true, Access::read_write, sharing, translation, false);
}

DosError PosixDosFiles::close(FileHandle handle) {
  OpenFile* file = impl_->find(handle);
  if (file == nullptr) return DosError::invalid_handle;
  const int fd = file->fd;
  impl_->slots[handle - first_handle].reset();
  // The descriptor is gone even when close reports an error (a write-back failure on NFS).
  if (::close(fd) != 0 && errno != EINTR) return DosError::access_denied;
  return DosError::none;
}

DosResult<std::size_t> PosixDosFiles::read(FileHandle handle, std::span<std::uint8_t> buffer) {
  OpenFile* file = impl_->find(handle);
  if (file == nullptr) return {0, DosError::invalid_handle};
  if (!file->can_read()) return {0, DosError::access_denied};
  const std::size_t wanted =
      std::min<std::size_t>(buffer.size(), dos_max_position - file->position);
  if (wanted == 0) return {0, DosError::none};

  if (file->translation == Translation::binary) {
    if (impl_->io_blocked(*file, file->position, wanted, read_lock)) {
      return {0, DosError::lock_violation};
    }
    const auto got = read_at(file->fd, buffer.data(), wanted, file->position);
    if (!got) return {0, io_error(errno)};
    file->position += static_cast<std::uint32_t>(*got);
    return {*got, DosError::none};
  }

  // Text: each pass reads what is still wanted plus one byte of look-ahead, so that a CR
  // whose LF comes next is joined with it even at the end of a pass. Every delivered byte
  // uses up at least one of the first `want` bytes, so a pass never overfills the buffer.
  // The lock test covers the bytes used, and the byte after a lone CR that was looked at
  // to tell, and comes before anything is delivered.
  std::vector<std::uint8_t> text;
  text.reserve(wanted);
  std::vector<std::uint8_t> raw(wanted + 1);
  std::uint64_t cursor = file->position;
  bool looked_past = false;  // the last byte used is a lone CR and the next one was read
  while (text.size() < wanted) {
    const std::size_t want = wanted - text.size();
    const auto got = read_at(file->fd, raw.data(), want + 1, cursor);
    if (!got) return {0, io_error(errno)};
    const std::size_t usable = std::min(*got, want);
    std::size_t i = 0;
    while (i < usable) {
      const bool carriage = raw[i] == carriage_return;
      if (carriage && i + 1 < *got && raw[i + 1] == line_feed) {
        text.push_back(line_feed);
        i += 2;
        looked_past = false;
      } else {
        text.push_back(raw[i]);
        i += 1;
        looked_past = carriage && i < *got;
      }
    }
    cursor += i;
    if (*got <= want) break;  // end of file
  }
  const std::uint64_t looked_at = cursor + (looked_past ? 1 : 0);
  if (impl_->io_blocked(*file, file->position, looked_at - file->position, read_lock)) {
    return {0, DosError::lock_violation};
  }
  std::copy(text.begin(), text.end(), buffer.begin());
  file->position = static_cast<std::uint32_t>(std::min<std::uint64_t>(cursor, dos_max_position));
  return {text.size(), DosError::none};
}

DosResult<std::size_t> PosixDosFiles::write(FileHandle handle,
                                            std::span<const std::uint8_t> bytes) {
  OpenFile* file = impl_->find(handle);
  if (file == nullptr) return {0, DosError::invalid_handle};
  if (!file->can_write()) return {0, DosError::access_denied};
  if (bytes.empty()) {  // INT 21h 40h with CX = 0 sets the file's length to the position
    if (ftruncate(file->fd, static_cast<off_t>(file->position)) != 0) {
      return {0, io_error(errno)};
    }
    return {0, DosError::none};
  }
  std::vector<std::uint8_t> expanded;
  std::span<const std::uint8_t> raw = bytes;
  if (file->translation == Translation::text) {
    expanded = to_file_text(bytes);
    raw = expanded;
  }
  // A DOS file ends below 4 GiB.
  if (raw.size() > dos_max_position - file->position) return {0, DosError::access_denied};
  if (impl_->io_blocked(*file, file->position, raw.size(), write_lock)) {
    return {0, DosError::lock_violation};
  }
  const auto written = write_at(file->fd, raw, file->position);
  if (!written) return {0, io_error(errno)};
  file->position += static_cast<std::uint32_t>(*written);
  const std::size_t count =
      file->translation == Translation::text ? text_bytes_written(bytes, *written) : *written;
  return {count, DosError::none};
}

DosResult<std::uint32_t> PosixDosFiles::seek(FileHandle handle, std::int64_t offset,
                                             SeekOrigin origin) {
  OpenFile* file = impl_->find(handle);
  if (file == nullptr) return {0, DosError::invalid_handle};
  std::int64_t base = 0;
  switch (origin) {
    case SeekOrigin::start:
      base = 0;
      break;
    case SeekOrigin::current:
      base = file->position;
      break;
    case SeekOrigin::end: {
      struct stat status {};
      if (fstat(file->fd, &status) != 0) return {0, io_error(errno)};
      base = status.st_size;
      break;
    }
    default:
      return {0, DosError::invalid_function};  // AL other than 0-2, as INT 21h 42h answers
  }
  // A position before the start or past 4 GiB is refused rather than wrapped.
  if (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) {
    return {0, DosError::invalid_function};
  }
  const std::int64_t target = base + offset;
  if (target < 0 || target > std::int64_t{dos_max_position}) {
    return {0, DosError::invalid_function};
  }
  file->position = static_cast<std::uint32_t>(target);
  return {file->position, DosError::none};
}

DosResult<std::uint32_t> PosixDosFiles::length(FileHandle handle) {
  OpenFile* file = impl_->find(handle);
  if (file == nullptr) return {0, DosError::invalid_handle};
  struct stat status {};
  if (fstat(file->fd, &status) != 0) return {0, io_error(errno)};
  return {static_cast<std::uint32_t>(std::min<std::int64_t>(status.st_size, dos_max_position)),
          DosError::none};
}

DosError PosixDosFiles::lock(FileHandle handle, std::uint32_t offset, std::uint32_t length) {
  OpenFile* file = impl_->find(handle);
  if (file == nullptr) return DosError::invalid_handle;
  // SHARE refuses an empty range, one that runs past 4 GiB, and any overlap with a lock
  // already held, through this handle too: POSIX would merge those silently.
  if (length == 0 || std::uint64_t{offset} + length > dos_offset_limit) {
    return DosError::lock_violation;
  }
  if (impl_->locked_here(*file, offset, length, true)) return DosError::lock_violation;
  // A read-only descriptor can only read-lock: such a lock keeps writers out, and other
  // read-only handles' locks, but not readers (DOS's lock would keep readers out too).
  const short type = file->fd_writable ? write_lock : read_lock;
  const int error = set_lock(file->fd, type, offset, length);
  if (error == EAGAIN || error == EACCES) return DosError::lock_violation;
  // A file system without locking answers as DOS without SHARE does.
  if (error != 0) return DosError::invalid_function;
  file->locks.push_back(Range{offset, length});
  return DosError::none;
}

DosError PosixDosFiles::unlock(FileHandle handle, std::uint32_t offset, std::uint32_t length) {
  OpenFile* file = impl_->find(handle);
  if (file == nullptr) return DosError::invalid_handle;
  const auto held = std::find_if(file->locks.begin(), file->locks.end(), [&](Range lock) {
    return lock.offset == offset && lock.length == length;
  });
  if (held == file->locks.end()) return DosError::lock_violation;
  file->locks.erase(held);
  // Our locks never overlap, so clearing exactly this range leaves the others whole.
  if (set_lock(file->fd, no_lock, offset, length) != 0) return DosError::invalid_function;
  return DosError::none;
}

DosError PosixDosFiles::remove(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return path_error(path, errno);
  // DOS deletes neither directories nor read-only files (INT 21h 41h: access denied).
  if (!S_ISREG(status.st_mode) || (status.st_mode & S_IWUSR) == 0) {
    return DosError::access_denied;
  }
  if (unlink(path.c_str()) != 0) return path_error(path, errno);
  return DosError::none;
}

bool PosixDosFiles::exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace host
