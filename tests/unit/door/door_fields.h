// What a drop file put into the call record, and what a call did to a file: short texts
// that a failing comparison shows whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

namespace door_test {

// The DOS file API passed through to another, for tests that change one operation.
class ForwardingFiles : public pc::DosFiles {
 public:
  explicit ForwardingFiles(pc::DosFiles& real) : real_(real) {}

  pc::DosResult<pc::FileHandle> open(const std::string& path, pc::Access access,
                                     pc::Sharing sharing, pc::Translation translation) override {
    return real_.open(path, access, sharing, translation);
  }
  pc::DosResult<pc::FileHandle> create(const std::string& path, pc::Sharing sharing,
                                       pc::Translation translation) override {
    return real_.create(path, sharing, translation);
  }
  pc::DosResult<pc::FileHandle> create_new(const std::string& path, pc::Sharing sharing,
                                           pc::Translation translation) override {
    return real_.create_new(path, sharing, translation);
  }
  pc::DosError close(pc::FileHandle handle) override { return real_.close(handle); }
  pc::DosResult<std::size_t> read(pc::FileHandle handle, std::span<std::uint8_t> buffer) override {
    return real_.read(handle, buffer);
  }
  pc::DosResult<std::size_t> write(pc::FileHandle handle,
                                   std::span<const std::uint8_t> bytes) override {
    return real_.write(handle, bytes);
  }
  pc::DosResult<std::uint32_t> seek(pc::FileHandle handle, std::int64_t offset,
                                    pc::SeekOrigin origin) override {
    return real_.seek(handle, offset, origin);
  }
  pc::DosResult<std::uint32_t> length(pc::FileHandle handle) override {
    return real_.length(handle);
  }
  pc::DosError lock(pc::FileHandle handle, std::uint32_t offset, std::uint32_t size) override {
    return real_.lock(handle, offset, size);
  }
  pc::DosError unlock(pc::FileHandle handle, std::uint32_t offset, std::uint32_t size) override {
    return real_.unlock(handle, offset, size);
  }
  pc::DosError remove(const std::string& path) override { return real_.remove(path); }
  bool exists(const std::string& path) override { return real_.exists(path); }

 private:
  pc::DosFiles& real_;
};

// The DoorInfo fields (and the terminal's ANSI mode) that differ from a fresh record, as
// name=value words in a fixed order, texts quoted so that blanks show: for example
// "user_name='JOHN DOE' port_number=2". The log-on time, date and kind are left out.
std::string fields_set();

// The byte offsets at which two files differ; a difference in length shows as the
// offsets past the shorter one.
std::vector<std::size_t> changed_offsets(std::string_view before, std::string_view after);

using Lines = std::vector<std::string>;

// Lines joined with a line end after each.
std::string join_lines(const Lines& lines, std::string_view line_end = "\r\n");

// A DOOR.SYS of 52 lines as a BBS writes it for JOHN Q PUBLIC, remote on COM2 at 14400.
Lines door_sys();
// A DORINFO1.DEF of 13 lines for JOHN DOE on COM1 at 2400.
Lines dorinfo();
// A CALLINFO.BBS of 38 lines for JOHN Q PUBLIC at 9600, remote on COM2.
Lines callinfo();
// A GENERIC.SYS for a local call of 45 minutes.
Lines generic_sys();

// A PCBOARD.SYS image built field by field, blank-filled to its length.
class PcboardBytes {
 public:
  explicit PcboardBytes(std::size_t length = 160) : bytes_(length, ' ') {}

  PcboardBytes& text(std::size_t offset, std::string_view value);
  PcboardBytes& word(std::size_t offset, std::int16_t value);
  PcboardBytes& byte(std::size_t offset, std::uint8_t value);
  PcboardBytes& flag(std::size_t offset, bool on) { return text(offset, on ? "-1" : " 0"); }
  PcboardBytes& resize(std::size_t length);
  const std::string& str() const { return bytes_; }

 private:
  std::string bytes_;
};

// A current-layout file for JOHN DOE: remote on COM1 at 2400 (DTE 9600), graphics Y, 30
// minutes left of 60, 10 credit minutes, 5 used today, node 3, event 23:30 active.
PcboardBytes current_pcboard();
// An older-layout file for JOHN DOE at 2400: a 60-minute limit (3600 s), 10 credit
// minutes, logged on at 14:00, error-correcting.
PcboardBytes old_pcboard();

}  // namespace door_test
