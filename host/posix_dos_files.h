// The DOS file API over POSIX, so that sharing modes and byte-range locks hold between
// processes and, through the NFS lock manager, between nodes sharing a data directory.
//
//   INT 21h 3Ch create, 3Dh open  -> open(2) of a new open file description per handle;
//                                    sharing mode as OFD locks on sentinel bytes above 4 GiB,
//                                    taken under a guard that is tried again, as DOS's
//                                    sharing retries do, for at most `sharing_wait`
//   INT 21h 5Bh create new        -> open(2) with O_CREAT | O_EXCL
//   INT 21h 3Eh close             -> close(2); the description's locks go with it
//   INT 21h 3Fh read, 40h write   -> pread/pwrite at the handle's position, after an
//                                    F_OFD_GETLK test of the range (DOS locks are mandatory)
//   INT 21h 42h seek              -> the handle's own position; SEEK_END from fstat
//   INT 21h 5Ch lock/unlock       -> F_OFD_SETLK on the range, checked first against the
//                                    locks this object holds (DOS's exact-match rules)
//   INT 21h 41h delete            -> unlink(2)
// Handles are numbered from 5 up (0-4 are DOS's standard handles). One object stands for
// one DOS machine: compatibility-mode opens through it coexist, as DOS lets opens with the
// same user ID do. Never flock(): over NFS it becomes a whole-file lock.
//
// No call waits for a lock without bound: a lock held elsewhere fails at once
// (lock_violation), and an open whose guard stays held (a node stopped right after it took
// it, another program's lock over the whole file) fails with sharing_violation once
// `sharing_wait` is over, or as soon as a signal that ends the call arrives (SIGINT,
// SIGTERM, the host's hang-up: host/signals.h).
#pragma once

#include <chrono>
#include <memory>

#include "platform/dos_files.h"

namespace host {

class PosixDosFiles final : public pc::DosFiles {
 public:
  static constexpr std::chrono::milliseconds default_sharing_wait{2000};

  explicit PosixDosFiles(std::chrono::milliseconds sharing_wait = default_sharing_wait);
  ~PosixDosFiles() override;
  PosixDosFiles(const PosixDosFiles&) = delete;
  PosixDosFiles& operator=(const PosixDosFiles&) = delete;

  pc::DosResult<pc::FileHandle> open(const std::string& path, pc::Access access,
                                     pc::Sharing sharing, pc::Translation translation) override;
  pc::DosResult<pc::FileHandle> create(const std::string& path, pc::Sharing sharing,
                                       pc::Translation translation) override;
  pc::DosResult<pc::FileHandle> create_new(const std::string& path, pc::Sharing sharing,
                                           pc::Translation translation) override;
  pc::DosError close(pc::FileHandle handle) override;
  pc::DosResult<std::size_t> read(pc::FileHandle handle, std::span<std::uint8_t> buffer) override;
  pc::DosResult<std::size_t> write(pc::FileHandle handle,
                                   std::span<const std::uint8_t> bytes) override;
  pc::DosResult<std::uint32_t> seek(pc::FileHandle handle, std::int64_t offset,
                                    pc::SeekOrigin origin) override;
  pc::DosResult<std::uint32_t> length(pc::FileHandle handle) override;
  pc::DosError lock(pc::FileHandle handle, std::uint32_t offset, std::uint32_t length) override;
  pc::DosError unlock(pc::FileHandle handle, std::uint32_t offset, std::uint32_t length) override;
  pc::DosError remove(const std::string& path) override;
  bool exists(const std::string& path) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
