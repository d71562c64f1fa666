// The DOS file API the door uses: handles, access and sharing modes, byte-range locks,
// the read-only attribute and text-mode translation, with the semantics of MS-DOS with
// SHARE loaded. host/ implements it over POSIX so that sharing modes and locks hold
// between processes (and between nodes on a shared data directory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace pc {

// DOS extended error codes (INT 21h AX on carry).
enum class DosError : std::uint16_t {
  none = 0x00,
  invalid_function = 0x01,
  file_not_found = 0x02,
  path_not_found = 0x03,
  too_many_open_files = 0x04,
  access_denied = 0x05,
  invalid_handle = 0x06,
  invalid_access = 0x0C,
  sharing_violation = 0x20,
  lock_violation = 0x21,
  file_exists = 0x50,
};

// Open mode bits 2-0.
enum class Access : std::uint8_t { read = 0, write = 1, read_write = 2 };
// Open mode bits 6-4.
enum class Sharing : std::uint8_t {
  compatibility = 0,
  deny_all = 1,  // deny read/write
  deny_write = 2,
  deny_read = 3,
  deny_none = 4,
};
enum class SeekOrigin : std::uint8_t { start = 0, current = 1, end = 2 };
// Binary passes bytes as they are; text turns CR LF in the file into LF in memory on
// reading, and LF into CR LF on writing.
enum class Translation : std::uint8_t { binary, text };

using FileHandle = std::uint16_t;

template <class T>
struct DosResult {
  T value{};
  DosError error = DosError::none;
  bool ok() const { return error == DosError::none; }
};

class DosFiles {
 public:
  virtual ~DosFiles() = default;

  // Opens an existing file (INT 21h 3Dh). Fails with sharing_violation when the sharing
  // modes of this and any other open of the file (in any process) conflict, with
  // access_denied when writing is asked of a read-only file (no owner write bit), even
  // for root, or when the path is a directory.
  virtual DosResult<FileHandle> open(const std::string& path, Access access, Sharing sharing,
                                     Translation translation = Translation::binary) = 0;
  // Creates a file or truncates an existing one (INT 21h 3Ch), opened read/write.
  virtual DosResult<FileHandle> create(const std::string& path, Sharing sharing,
                                       Translation translation = Translation::binary) = 0;
  // Creates a file that must not exist yet (INT 21h 5Bh), opened read/write; fails with
  // file_exists when one is there, so that of two programs creating the same file at once
  // one creates it and the other cannot cut it short. An API that cannot create
  // exclusively answers invalid_function, as DOS before 3.0 does.
  virtual DosResult<FileHandle> create_new(const std::string& path, Sharing sharing,
                                           Translation translation = Translation::binary) {
    (void)path;
    (void)sharing;
    (void)translation;
    return {0, DosError::invalid_function};
  }
  // Closes the handle; its locks go with it (INT 21h 3Eh).
  virtual DosError close(FileHandle handle) = 0;
  // Reads up to `buffer.size()` bytes (INT 21h 3Fh); 0 at end of file. Fails with
  // lock_violation when the range touches a region another open file holds locked.
  virtual DosResult<std::size_t> read(FileHandle handle, std::span<std::uint8_t> buffer) = 0;
  // Writes the bytes (INT 21h 40h); an empty write truncates the file at the position.
  // Fails with lock_violation as read does.
  virtual DosResult<std::size_t> write(FileHandle handle, std::span<const std::uint8_t> bytes) = 0;
  // Moves the position (INT 21h 42h) and returns the new one.
  virtual DosResult<std::uint32_t> seek(FileHandle handle, std::int64_t offset,
                                        SeekOrigin origin) = 0;
  // The file's length in bytes.
  virtual DosResult<std::uint32_t> length(FileHandle handle) = 0;
  // Locks or unlocks a byte range (INT 21h 5Ch). A lock fails at once with lock_violation
  // when it overlaps any lock already held, by this handle too; an unlock must name
  // exactly a range this handle locked.
  virtual DosError lock(FileHandle handle, std::uint32_t offset, std::uint32_t length) = 0;
  virtual DosError unlock(FileHandle handle, std::uint32_t offset, std::uint32_t length) = 0;
  // Deletes a file (INT 21h 41h).
  virtual DosError remove(const std::string& path) = 0;
  // Whether a file (not a directory) exists at the path.
  virtual bool exists(const std::string& path) = 0;
};

}  // namespace pc
