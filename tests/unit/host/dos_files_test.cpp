// The DOS file API over POSIX: sharing modes and byte-range locks between real processes
// and within one, no wait on a lock without bound, the read-only attribute, path errors,
// text translation, the handle calls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/posix_dos_files.h"
#include "host/real_clock.h"
#include "host/signals.h"
#include "platform/machine.h"

namespace {

using pc::Access;
using pc::DosError;
using pc::DosFiles;
using pc::FileHandle;
using pc::SeekOrigin;
using pc::Sharing;
using pc::Translation;

// A directory of its own under the temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ompair-files-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool ok() const { return !path_.empty(); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::span<const std::uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Another process with a file API of its own. Each step() has it run its next step and
// returns that step's result; afterwards it waits, holding what it opened, until the
// object goes. Made before this process opens anything, so that it inherits none of our
// open file descriptions (which would keep our locks alive in it).
class Peer {
 public:
  using Step = std::function<DosError(DosFiles&)>;

  explicit Peer(std::vector<Step> steps) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      ::close(to_child[1]);
      ::close(from_child[0]);
      serve(steps, to_child[0], from_child[1]);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    to_child_ = to_child[1];
    from_child_ = from_child[0];
  }
  ~Peer() {
    ::close(to_child_);  // end of file: the child exits
    ::close(from_child_);
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // Runs the child's next step and returns its result.
  DosError step() {
    const char go = 1;
    std::uint16_t result = 0;
    if (::write(to_child_, &go, 1) != 1 || ::read(from_child_, &result, sizeof result) != 2) {
      ADD_FAILURE() << "the peer process is gone";
      return DosError::invalid_function;
    }
    return static_cast<DosError>(result);
  }

 private:
  [[noreturn]] static void serve(const std::vector<Step>& steps, int in, int out) {
    host::PosixDosFiles files;
    char go = 0;
    for (const Step& s : steps) {
      if (::read(in, &go, 1) != 1) _exit(0);
      const auto result = static_cast<std::uint16_t>(s(files));
      if (::write(out, &result, sizeof result) != sizeof result) _exit(1);
    }
    while (::read(in, &go, 1) > 0) {
    }
    _exit(0);
  }

  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
};

// A peer step that opens the file and keeps the handle in `handle`.
Peer::Step open_step(const std::string& path, Access access, Sharing sharing, FileHandle* handle) {
  return [=](DosFiles& files) {
    const auto opened = files.open(path, access, sharing, Translation::binary);
    *handle = opened.value;
    return opened.error;
  };
}

class DosFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    put(path, std::string(200, 'x'));
  }

  // Opens in this process, expecting success.
  FileHandle open_ok(Access access, Sharing sharing,
                     Translation translation = Translation::binary) {
    const auto opened = files.open(path, access, sharing, translation);
    EXPECT_EQ(opened.error, DosError::none);
    return opened.value;
  }
  DosError read_at(FileHandle h, std::uint32_t offset, std::size_t count) {
    files.seek(h, offset, SeekOrigin::start);
    std::vector<std::uint8_t> buffer(count);
    return files.read(h, buffer).error;
  }
  DosError write_at(FileHandle h, std::uint32_t offset, std::size_t count) {
    files.seek(h, offset, SeekOrigin::start);
    const std::string data(count, 'w');
    return files.write(h, bytes(data)).error;
  }
  std::uint32_t position(FileHandle h) { return files.seek(h, 0, SeekOrigin::current).value; }

  TempDir dir;
  std::string path = dir / "DATA.DAT";
  host::PosixDosFiles files;
};

TEST_F(DosFilesTest, DenyAllAndDenyNoneExcludeEachOtherBetweenProcesses) {
  FileHandle peer_handle = 0;
  Peer peer({open_step(path, Access::read, Sharing::deny_none, &peer_handle),
             [&](DosFiles& f) { return f.close(peer_handle); },
             open_step(path, Access::read, Sharing::deny_none, &peer_handle)});

  ASSERT_EQ(peer.step(), DosError::none);
  EXPECT_EQ(files.open(path, Access::read, Sharing::deny_all, Translation::binary).error,
            DosError::sharing_violation);
  ASSERT_EQ(peer.step(), DosError::none);  // the peer closes
  open_ok(Access::read_write, Sharing::deny_all);
  EXPECT_EQ(peer.step(), DosError::sharing_violation);
}

TEST_F(DosFilesTest, CreateDoesNotTruncateAFileHeldDenyAllElsewhere) {
  FileHandle peer_handle = 0;
  Peer peer({open_step(path, Access::read, Sharing::deny_all, &peer_handle)});
  ASSERT_EQ(peer.step(), DosError::none);
  EXPECT_EQ(files.create(path, Sharing::deny_none, Translation::binary).error,
            DosError::sharing_violation);
  EXPECT_EQ(contents(path).size(), 200u);
}

struct SharingPair {
  const char* name;
  Access first_access;  // opened in another process
  Sharing first_sharing;
  Access second_access;  // then in this one
  Sharing second_sharing;
  bool read_only_file;
  DosError expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SharingPair& pair, std::ostream* out) { *out << pair.name; }

class SharingPairTest : public DosFilesTest, public ::testing::WithParamInterface<SharingPair> {};

TEST_P(SharingPairTest, SecondOpen) {
  const SharingPair& pair = GetParam();
  if (pair.read_only_file) chmod(path.c_str(), 0444);
  FileHandle peer_handle = 0;
  Peer peer({open_step(path, pair.first_access, pair.first_sharing, &peer_handle)});
  ASSERT_EQ(peer.step(), DosError::none);
  EXPECT_EQ(files.open(path, pair.second_access, pair.second_sharing, Translation::binary).error,
            pair.expected);
}

constexpr auto R = Access::read;
constexpr auto W = Access::write;
constexpr auto RW = Access::read_write;
constexpr auto none = DosError::none;
constexpr auto refused = DosError::sharing_violation;
constexpr auto compat = Sharing::compatibility;
constexpr auto deny_all = Sharing::deny_all;
constexpr auto deny_write = Sharing::deny_write;
constexpr auto deny_read = Sharing::deny_read;
constexpr auto deny_none = Sharing::deny_none;

INSTANTIATE_TEST_SUITE_P(
    Pairs, SharingPairTest,
    ::testing::Values(
        SharingPair{"deny_none_then_deny_all", R, deny_none, R, deny_all, false, refused},
        SharingPair{"deny_all_then_deny_none", R, deny_all, R, deny_none, false, refused},
        SharingPair{"deny_all_then_deny_all", R, deny_all, R, deny_all, false, refused},
        SharingPair{"deny_none_writers", RW, deny_none, RW, deny_none, false, none},
        SharingPair{"deny_write_readers", R, deny_write, R, deny_write, false, none},
        SharingPair{"deny_write_then_writer", R, deny_write, RW, deny_none, false, refused},
        SharingPair{"writer_then_deny_write", W, deny_none, R, deny_write, false, refused},
        SharingPair{"deny_read_then_writer", W, deny_read, W, deny_none, false, none},
        SharingPair{"deny_read_then_reader", W, deny_read, R, deny_none, false, refused},
        SharingPair{"reader_then_deny_read", R, deny_none, W, deny_read, false, refused},
        SharingPair{"writer_then_deny_read", W, deny_none, RW, deny_read, false, none},
        SharingPair{"deny_write_then_deny_read_writer", R, deny_write, W, deny_read, false,
                    refused},
        SharingPair{"compatibility_between_processes", R, compat, R, compat, false, refused},
        SharingPair{"compatibility_then_deny_none", R, compat, R, deny_none, false, refused},
        SharingPair{"deny_none_then_compatibility", R, deny_none, R, compat, false, refused},
        SharingPair{"read_only_file_readers", R, deny_write, R, deny_none, true, none},
        SharingPair{"read_only_deny_all_then_reader", R, deny_all, R, deny_none, true, refused},
        SharingPair{"read_only_reader_then_deny_all", R, deny_none, R, deny_all, true, refused}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(DosFilesTest, SharingWithinOneProcess) {
  // Compatibility opens of one machine coexist; other pairs follow the rules as between
  // processes, since every handle is its own open file description.
  const FileHandle first = open_ok(Access::read_write, Sharing::compatibility);
  open_ok(Access::read, Sharing::compatibility);
  EXPECT_EQ(files.open(path, Access::read, Sharing::deny_none, Translation::binary).error,
            DosError::sharing_violation);
  // Another object is another machine, whose compatibility opens are refused.
  host::PosixDosFiles other_machine;
  EXPECT_EQ(
      other_machine.open(path, Access::read, Sharing::compatibility, Translation::binary).error,
      DosError::sharing_violation);
  ASSERT_EQ(files.close(first), DosError::none);
  ASSERT_EQ(files.close(first + 1), DosError::none);

  open_ok(Access::read, Sharing::deny_all);
  EXPECT_EQ(files.open(path, Access::read, Sharing::deny_none, Translation::binary).error,
            DosError::sharing_violation);
}

TEST_F(DosFilesTest, LockHeldByAnotherProcessIsMandatoryUntilItCloses) {
  FileHandle peer_handle = 0;
  Peer peer({[&](DosFiles& f) {
               const auto opened =
                   f.open(path, Access::read_write, Sharing::deny_none, Translation::binary);
               peer_handle = opened.value;
               return opened.ok() ? f.lock(peer_handle, 100, 10) : opened.error;
             },
             [&](DosFiles& f) { return f.close(peer_handle); }});
  ASSERT_EQ(peer.step(), DosError::none);
  const FileHandle h = open_ok(Access::read_write, Sharing::deny_none);

  EXPECT_EQ(files.lock(h, 105, 1), DosError::lock_violation);
  EXPECT_EQ(files.lock(h, 0, 100), DosError::none);  // adjacent, not overlapping
  EXPECT_EQ(files.unlock(h, 0, 100), DosError::none);

  // A read touching the range transfers nothing and leaves the position alone.
  files.seek(h, 95, SeekOrigin::start);
  std::vector<std::uint8_t> buffer(10, 0);
  EXPECT_EQ(files.read(h, buffer).error, DosError::lock_violation);
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(10, 0));
  EXPECT_EQ(position(h), 95u);
  EXPECT_EQ(write_at(h, 109, 1), DosError::lock_violation);
  EXPECT_EQ(contents(path), std::string(200, 'x'));
  // Around it, I/O works.
  EXPECT_EQ(read_at(h, 0, 100), DosError::none);
  EXPECT_EQ(write_at(h, 110, 5), DosError::none);
  EXPECT_EQ(read_at(h, 110, 90), DosError::none);
  // A text-mode handle is held to the same range.
  const FileHandle text = open_ok(Access::read, Sharing::deny_none, Translation::text);
  EXPECT_EQ(read_at(text, 98, 1), DosError::none);
  EXPECT_EQ(read_at(text, 99, 1), DosError::none);
  EXPECT_EQ(read_at(text, 99, 2), DosError::lock_violation);

  ASSERT_EQ(peer.step(), DosError::none);  // the peer closes: its lock goes with the handle
  EXPECT_EQ(files.lock(h, 100, 10), DosError::none);
}

TEST_F(DosFilesTest, LocksWithinOneProcessMayNotOverlapAndBindOtherHandles) {
  const FileHandle a = open_ok(Access::read_write, Sharing::deny_none);
  const FileHandle b = open_ok(Access::read_write, Sharing::deny_none);
  ASSERT_EQ(files.lock(a, 10, 10), DosError::none);
  EXPECT_EQ(files.lock(a, 10, 10), DosError::lock_violation);  // own lock, same handle
  EXPECT_EQ(files.lock(a, 15, 2), DosError::lock_violation);
  EXPECT_EQ(files.lock(b, 19, 1), DosError::lock_violation);
  EXPECT_EQ(files.lock(b, 20, 5), DosError::none);

  // Own locks never block own I/O; another handle's do, in this process too.
  EXPECT_EQ(read_at(a, 10, 10), DosError::none);
  EXPECT_EQ(write_at(a, 12, 4), DosError::none);
  EXPECT_EQ(read_at(b, 12, 1), DosError::lock_violation);
  EXPECT_EQ(write_at(b, 0, 11), DosError::lock_violation);
  EXPECT_EQ(write_at(a, 24, 1), DosError::lock_violation);

  // Locks go with the handle.
  ASSERT_EQ(files.close(b), DosError::none);
  EXPECT_EQ(files.lock(a, 20, 5), DosError::none);
}

TEST_F(DosFilesTest, UnlockMustNameExactlyARangeThisHandleLocked) {
  const FileHandle a = open_ok(Access::read_write, Sharing::deny_none);
  const FileHandle b = open_ok(Access::read_write, Sharing::deny_none);
  ASSERT_EQ(files.lock(a, 10, 10), DosError::none);
  EXPECT_EQ(files.unlock(a, 10, 5), DosError::lock_violation);
  EXPECT_EQ(files.unlock(a, 12, 8), DosError::lock_violation);
  EXPECT_EQ(files.unlock(a, 5, 20), DosError::lock_violation);
  EXPECT_EQ(files.unlock(b, 10, 10), DosError::lock_violation);
  EXPECT_EQ(files.unlock(a, 10, 10), DosError::none);
  EXPECT_EQ(files.unlock(a, 10, 10), DosError::lock_violation);
  EXPECT_EQ(files.lock(b, 10, 10), DosError::none);  // really released

  // Empty ranges and ranges past 4 GiB are refused; a lock may end exactly at 4 GiB and
  // lie beyond the end of the file.
  EXPECT_EQ(files.lock(a, 0, 0), DosError::lock_violation);
  EXPECT_EQ(files.lock(a, 0xFFFF'FFF0, 0x11), DosError::lock_violation);
  EXPECT_EQ(files.lock(a, 0xFFFF'FFF0, 0x10), DosError::none);
  EXPECT_EQ(files.lock(99, 0, 1), DosError::invalid_handle);
}

TEST_F(DosFilesTest, ReadOnlyAttributeRefusesWritingEvenToRoot) {
  // The tests run as root here, whom the kernel would let write.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(files.open(path, Access::write, Sharing::deny_none, Translation::binary).error,
            DosError::access_denied);
  EXPECT_EQ(files.open(path, Access::read_write, Sharing::deny_none, Translation::binary).error,
            DosError::access_denied);
  EXPECT_EQ(files.create(path, Sharing::deny_none, Translation::binary).error,
            DosError::access_denied);
  EXPECT_EQ(files.remove(path), DosError::access_denied);

  const FileHandle h = open_ok(Access::read, Sharing::deny_none);
  EXPECT_EQ(read_at(h, 0, 200), DosError::none);
  EXPECT_EQ(write_at(h, 0, 1), DosError::access_denied);
  // A read lock on the read-only descriptor: the kernel lets other readers through, so
  // our own other handles are held off by our table.
  EXPECT_EQ(files.lock(h, 0, 10), DosError::none);
  const FileHandle other = open_ok(Access::read, Sharing::deny_none);
  EXPECT_EQ(read_at(other, 5, 10), DosError::lock_violation);
  EXPECT_EQ(files.unlock(h, 0, 10), DosError::none);
  EXPECT_EQ(read_at(other, 5, 10), DosError::none);
  EXPECT_EQ(contents(path), std::string(200, 'x'));
}

TEST_F(DosFilesTest, PathErrors) {
  std::filesystem::create_directory(dir / "SUB");
  const auto open_error = [&](const std::string& p) {
    return files.open(p, Access::read, Sharing::deny_none, Translation::binary).error;
  };
  EXPECT_EQ(open_error(dir / "SUB"), DosError::access_denied);
  EXPECT_EQ(
      files.open(dir / "SUB", Access::read_write, Sharing::deny_none, Translation::binary).error,
      DosError::access_denied);
  EXPECT_EQ(open_error(dir / "MISSING.DAT"), DosError::file_not_found);
  EXPECT_EQ(open_error(dir / "NODIR/FILE.DAT"), DosError::path_not_found);
  EXPECT_EQ(open_error(path + "/FILE.DAT"), DosError::path_not_found);  // a file as directory
  EXPECT_EQ(open_error(dir / "data.dat"), DosError::file_not_found);    // no case folding
  EXPECT_EQ(files.create(dir / "NODIR/FILE.DAT", Sharing::deny_none, Translation::binary).error,
            DosError::path_not_found);
  EXPECT_EQ(files.create(dir / "SUB", Sharing::deny_none, Translation::binary).error,
            DosError::access_denied);
  EXPECT_EQ(files.remove(dir / "MISSING.DAT"), DosError::file_not_found);
  EXPECT_EQ(files.remove(dir / "SUB"), DosError::access_denied);
  EXPECT_TRUE(files.exists(path));
  EXPECT_FALSE(files.exists(dir / "SUB"));
  EXPECT_FALSE(files.exists(dir / "MISSING.DAT"));
  EXPECT_EQ(files.remove(path), DosError::none);
  EXPECT_FALSE(files.exists(path));
}

TEST_F(DosFilesTest, TextModeReadJoinsCrLfAtEveryReadBoundary) {
  const std::string file = "ab\r\ncd\r\n\r\nx\ry\r\r\nz\r";
  const std::string text = "ab\ncd\n\nx\ry\r\nz\r";  // a lone CR stays, at the end too
  put(path, file);
  for (std::size_t chunk = 1; chunk <= file.size() + 1; ++chunk) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    const FileHandle h = open_ok(Access::read, Sharing::deny_none, Translation::text);
    std::string got;
    std::vector<std::uint8_t> buffer(chunk);
    for (;;) {
      const auto read = files.read(h, buffer);
      ASSERT_EQ(read.error, DosError::none);
      if (read.value == 0) break;
      got.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read.value));
    }
    EXPECT_EQ(got, text);
    EXPECT_EQ(position(h), file.size());  // positions count file bytes
    files.close(h);
  }
  // Binary passes the bytes as they are.
  const FileHandle h = open_ok(Access::read, Sharing::deny_none);
  std::vector<std::uint8_t> buffer(64);
  const auto read = files.read(h, buffer);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read.value)),
            file);
}

TEST_F(DosFilesTest, TextModeWriteTurnsLfIntoCrLf) {
  const auto created = files.create(path, Sharing::deny_none, Translation::text);
  ASSERT_EQ(created.error, DosError::none);
  const auto written = files.write(created.value, bytes("one\ntwo\n\nend"));
  EXPECT_EQ(written.error, DosError::none);
  EXPECT_EQ(written.value, 12u);
  EXPECT_EQ(contents(path), "one\r\ntwo\r\n\r\nend");
  EXPECT_EQ(files.length(created.value).value, 15u);
  EXPECT_EQ(position(created.value), 15u);
}

TEST_F(DosFilesTest, HandlesSeekAndTruncation) {
  const auto created = files.create(path, Sharing::deny_none, Translation::binary);
  ASSERT_EQ(created.error, DosError::none);
  const FileHandle h = created.value;
  EXPECT_EQ(h, 5);                       // after DOS's standard handles 0-4
  EXPECT_EQ(files.length(h).value, 0u);  // create truncated the old contents
  const FileHandle second = open_ok(Access::read, Sharing::deny_none);
  EXPECT_EQ(second, 6);
  ASSERT_EQ(files.close(h), DosError::none);
  EXPECT_EQ(files.close(h), DosError::invalid_handle);
  const FileHandle w = open_ok(Access::write, Sharing::deny_none);
  EXPECT_EQ(w, 5);  // the lowest free number again
  EXPECT_EQ(files.close(4), DosError::invalid_handle);
  std::vector<std::uint8_t> buffer(4);
  EXPECT_EQ(files.read(99, buffer).error, DosError::invalid_handle);

  // Access is ours to enforce, whatever the host descriptor allows.
  EXPECT_EQ(files.read(w, buffer).error, DosError::access_denied);
  EXPECT_EQ(files.write(second, bytes("no")).error, DosError::access_denied);

  EXPECT_EQ(files.write(w, bytes("hello world")).value, 11u);
  EXPECT_EQ(files.seek(w, 5, SeekOrigin::start).value, 5u);
  EXPECT_EQ(files.write(w, {}).error, DosError::none);  // CX = 0 truncates here
  EXPECT_EQ(files.length(w).value, 5u);
  EXPECT_EQ(files.seek(w, -1, SeekOrigin::end).value, 4u);
  EXPECT_EQ(files.seek(w, -10, SeekOrigin::current).error, DosError::invalid_function);
  EXPECT_EQ(files.seek(w, 0x1'0000'0000, SeekOrigin::start).error, DosError::invalid_function);
  EXPECT_EQ(position(w), 4u);
  EXPECT_EQ(files.seek(w, 3, SeekOrigin::current).value, 7u);  // past the end is allowed
  EXPECT_EQ(files.write(w, {}).error, DosError::none);         // and extends the file
  EXPECT_EQ(files.length(w).value, 7u);

  EXPECT_EQ(files.seek(second, 3, SeekOrigin::start).value, 3u);
  const auto read = files.read(second, buffer);
  EXPECT_EQ(read.value, 4u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string("lo\0\0", 4));
  EXPECT_EQ(files.read(second, buffer).value, 0u);  // end of file
}

TEST_F(DosFilesTest, CreateMakesFilesWithTheUmaskApplied) {
  const mode_t saved = umask(022);
  const auto created = files.create(dir / "NEW.DAT", Sharing::deny_all, Translation::binary);
  umask(saved);
  ASSERT_EQ(created.error, DosError::none);
  struct stat status {};
  ASSERT_EQ(stat((dir / "NEW.DAT").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

// A process that takes a lock on the file as another program or node would, then stays
// with it until the object goes: waiting, or stopped (SIGSTOP) as a node in a debugger.
class LockHolder {
 public:
  // `ofd`: an open-file-description lock as a node takes it; else a classic POSIX lock, as
  // other programs take them. `length` 0: up to the end of every possible file.
  LockHolder(const std::string& path, short type, off_t start, off_t length, bool ofd,
             bool stopped) {
    int report[2];
    if (pipe(report) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      ::close(report[0]);
      const int fd = ::open(path.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = type;
      lock.l_whence = SEEK_SET;
      lock.l_start = start;
      lock.l_len = length;
      const char taken = fd >= 0 && fcntl(fd, ofd ? F_OFD_SETLK : F_SETLK, &lock) == 0;
      if (::write(report[1], &taken, 1) != 1) _exit(1);
      if (stopped) raise(SIGSTOP);
      for (;;) pause();
    }
    ::close(report[1]);
    char taken = 0;
    taken_ = pid_ > 0 && ::read(report[0], &taken, 1) == 1 && taken == 1;
    ::close(report[0]);
  }
  ~LockHolder() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool taken() const { return taken_; }

 private:
  pid_t pid_ = -1;
  bool taken_ = false;
};

// Runs `call` in a child process and returns its result, or nothing when the child has not
// answered within `deadline` (it is then killed): a call that blocks fails the test instead
// of hanging the suite. The child calls `ready` once it is set up; `on_ready` then runs
// here with the child's pid.
std::optional<DosError> call_in_child(
    const std::function<DosError(const std::function<void()>& ready)>& call,
    const std::function<void(pid_t)>& on_ready = {},
    std::chrono::milliseconds deadline = std::chrono::seconds{10}) {
  int report[2];
  if (pipe(report) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(report[0]);
    const auto result = static_cast<std::uint16_t>(call([&] {
      const char ready = 'r';
      if (::write(report[1], &ready, 1) != 1) _exit(1);
    }));
    _exit(::write(report[1], &result, sizeof result) == sizeof result ? 0 : 1);
  }
  ::close(report[1]);
  std::optional<DosError> answer;
  const auto until = std::chrono::steady_clock::now() + deadline;
  std::vector<std::uint8_t> got;
  while (pid > 0 && got.size() < 3) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd readable{report[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) != 1) break;
    std::uint8_t byte = 0;
    if (::read(report[0], &byte, 1) != 1) break;
    got.push_back(byte);
    if (got.size() == 1 && on_ready) on_ready(pid);
  }
  if (got.size() == 3) {
    std::uint16_t result = 0;
    std::memcpy(&result, got.data() + 1, sizeof result);
    answer = static_cast<DosError>(result);
  }
  ::close(report[0]);
  if (pid > 0) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  return answer;
}

// The byte an open holds as its guard while it claims its sharing place (the first of the
// sentinels above 4 GiB, posix_dos_files.cpp).
constexpr off_t sharing_guard = off_t{1} << 33;

struct HeldFile {
  const char* name;
  short type;
  off_t start;
  off_t length;
  bool ofd;
  bool stopped;
};

void PrintTo(const HeldFile& held, std::ostream* out) { *out << held.name; }

class HeldFileTest : public DosFilesTest, public ::testing::WithParamInterface<HeldFile> {};

// A lock that stays held elsewhere never freezes an open: it fails with sharing_violation
// once the sharing retries are over.
TEST_P(HeldFileTest, OpenGivesUpWithSharingViolation) {
  const HeldFile& held = GetParam();
  LockHolder holder(path, held.type, held.start, held.length, held.ofd, held.stopped);
  ASSERT_TRUE(holder.taken());
  const auto opened = call_in_child([&](const std::function<void()>& ready) {
    host::PosixDosFiles own(std::chrono::milliseconds{300});
    ready();
    return own.open(path, Access::read_write, Sharing::deny_none, Translation::binary).error;
  });
  ASSERT_TRUE(opened.has_value()) << "the open did not return";
  EXPECT_EQ(*opened, DosError::sharing_violation);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, HeldFileTest,
    ::testing::Values(HeldFile{"node_stopped_holding_the_guard", F_WRLCK, sharing_guard, 1, true,
                               true},
                      HeldFile{"program_write_locks_the_whole_file", F_WRLCK, 0, 0, false, false},
                      HeldFile{"program_read_locks_the_whole_file", F_RDLCK, 0, 0, false, false}),
    [](const auto& test) { return std::string(test.param.name); });

// A program's lock over the whole file, taken while this node has the file open: locks and
// writes fail at once, as DOS's do.
TEST_F(DosFilesTest, LockAndWriteUnderAnotherProgramsWholeFileLockFailAtOnce) {
  const FileHandle h = open_ok(Access::read_write, Sharing::deny_none);
  LockHolder holder(path, F_RDLCK, 0, 0, false, false);
  ASSERT_TRUE(holder.taken());
  EXPECT_EQ(files.lock(h, 0, 41), DosError::lock_violation);
  EXPECT_EQ(write_at(h, 0, 41), DosError::lock_violation);
  EXPECT_EQ(read_at(h, 0, 41), DosError::none);
}

struct EndingSignal {
  const char* name;
  int number;
};

void PrintTo(const EndingSignal& ending, std::ostream* out) { *out << ending.name; }

class SignalEndsLockWaitTest : public DosFilesTest,
                               public ::testing::WithParamInterface<EndingSignal> {};

// With retries far longer than the test's deadline, only the signal can end the wait.
TEST_P(SignalEndsLockWaitTest, OpenReturnsAtTheSignal) {
  LockHolder holder(path, F_WRLCK, sharing_guard, 1, true, true);
  ASSERT_TRUE(holder.taken());
  const auto opened = call_in_child(
      [&](const std::function<void()>& ready) {
        host::RealClock clock;
        pc::Machine machine(clock);
        host::SignalEndpoint signals(machine);
        host::PosixDosFiles own(std::chrono::hours{1});
        ready();
        return own.open(path, Access::read_write, Sharing::deny_none, Translation::binary).error;
      },
      [&](pid_t child) { kill(child, GetParam().number); });
  ASSERT_TRUE(opened.has_value()) << "the signal did not end the wait";
  EXPECT_EQ(*opened, DosError::sharing_violation);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEndsLockWaitTest,
                         ::testing::Values(EndingSignal{"SIGTERM", SIGTERM},
                                           EndingSignal{"SIGINT", SIGINT},
                                           EndingSignal{"SIGHUP", SIGHUP}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
