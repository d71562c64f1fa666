// Another node on the player file while this one reads it: its own DOS file API in this
// process, whose locks are another open file description's (as another node's are), and
// this door's file API watched, so that the other node acts at a chosen point of the
// door's reads and the door's reads of OmPair.USR are counted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/posix_dos_files.h"
#include "platform/dos_files.h"
#include "tests/support/door_harness.h"

namespace game_testing {

// The door's DOS file API passed through to the harness's, with a hook before each read
// and each length query of OmPair.USR, installed for as long as it lives.
class WatchedFiles final : public pc::DosFiles {
 public:
  explicit WatchedFiles(testing_support::DoorHarness& harness)
      : harness_(harness), inner_(*harness.machine.dos().files()) {
    harness_.machine.dos().set_files(this);
  }
  ~WatchedFiles() override { harness_.machine.dos().set_files(&inner_); }
  WatchedFiles(const WatchedFiles&) = delete;
  WatchedFiles& operator=(const WatchedFiles&) = delete;

  // Called with the 1-based number of the read of OmPair.USR about to run.
  std::function<void(int read)> before_read;
  std::function<void()> before_length;
  int reads() const { return reads_; }

  pc::DosResult<pc::FileHandle> open(const std::string& path, pc::Access access,
                                     pc::Sharing sharing, pc::Translation translation) override {
    const auto opened = inner_.open(path, access, sharing, translation);
    if (opened.ok() && path == "OmPair.USR") watched_.push_back(opened.value);
    return opened;
  }
  pc::DosResult<pc::FileHandle> create(const std::string& path, pc::Sharing sharing,
                                       pc::Translation translation) override {
    return inner_.create(path, sharing, translation);
  }
  pc::DosResult<pc::FileHandle> create_new(const std::string& path, pc::Sharing sharing,
                                           pc::Translation translation) override {
    return inner_.create_new(path, sharing, translation);
  }
  pc::DosError close(pc::FileHandle handle) override {
    watched_.erase(std::remove(watched_.begin(), watched_.end(), handle), watched_.end());
    return inner_.close(handle);
  }
  pc::DosResult<std::size_t> read(pc::FileHandle handle, std::span<std::uint8_t> buffer) override {
    if (watches(handle)) {
      ++reads_;
      if (before_read) before_read(reads_);
    }
    return inner_.read(handle, buffer);
  }
  pc::DosResult<std::size_t> write(pc::FileHandle handle,
                                   std::span<const std::uint8_t> bytes) override {
    return inner_.write(handle, bytes);
  }
  pc::DosResult<std::uint32_t> seek(pc::FileHandle handle, std::int64_t offset,
                                    pc::SeekOrigin origin) override {
    return inner_.seek(handle, offset, origin);
  }
  pc::DosResult<std::uint32_t> length(pc::FileHandle handle) override {
    if (watches(handle) && before_length) before_length();
    return inner_.length(handle);
  }
  pc::DosError lock(pc::FileHandle handle, std::uint32_t offset, std::uint32_t length) override {
    return inner_.lock(handle, offset, length);
  }
  pc::DosError unlock(pc::FileHandle handle, std::uint32_t offset, std::uint32_t length) override {
    return inner_.unlock(handle, offset, length);
  }
  pc::DosError remove(const std::string& path) override { return inner_.remove(path); }
  bool exists(const std::string& path) override { return inner_.exists(path); }

 private:
  bool watches(pc::FileHandle handle) const {
    return std::find(watched_.begin(), watched_.end(), handle) != watched_.end();
  }

  testing_support::DoorHarness& harness_;
  pc::DosFiles& inner_;
  std::vector<pc::FileHandle> watched_;
  int reads_ = 0;
};

// The other node: OmPair.USR open deny-none, as every node has it, and the byte-range
// locks a node's write takes.
class OtherNode {
 public:
  OtherNode() {
    const auto opened = files_.open("OmPair.USR", pc::Access::read_write, pc::Sharing::deny_none,
                                    pc::Translation::binary);
    handle_ = opened.value;
    open_ = opened.ok();
  }
  ~OtherNode() {
    if (open_) files_.close(handle_);
  }
  OtherNode(const OtherNode&) = delete;
  OtherNode& operator=(const OtherNode&) = delete;

  bool is_open() const { return open_; }
  bool lock(std::uint32_t offset, std::uint32_t length) {
    return files_.lock(handle_, offset, length) == pc::DosError::none;
  }
  bool unlock(std::uint32_t offset, std::uint32_t length) {
    return files_.unlock(handle_, offset, length) == pc::DosError::none;
  }
  // Writes the bytes at `offset`; false when the write fails or falls short.
  bool write(std::uint32_t offset, const std::string& bytes) {
    if (!files_.seek(handle_, offset, pc::SeekOrigin::start).ok()) return false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto written = files_.write(handle_, {data, bytes.size()});
    return written.ok() && written.value == bytes.size();
  }

 private:
  host::PosixDosFiles files_;
  pc::FileHandle handle_ = 0;
  bool open_ = false;
};

}  // namespace game_testing
