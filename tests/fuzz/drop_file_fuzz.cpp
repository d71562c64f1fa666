// A fuzz target for one drop-file reader: the input is the drop file (OMPAIR_FUZZ_FILE
// names it, and so the format); door start-up reads it on the virtual PC and, when the
// call starts, door exit ends it again. Whatever the bytes, start-up gives 0 or 2, the
// door's handlers are gone afterwards, and the file comes back byte for byte (an unchanged
// call writes nothing new into PCBOARD.SYS either). A broken promise aborts, which
// libFuzzer reports with the input; the sanitizers catch any read past a buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "door/door_exit.h"
#include "door/door_open.h"
#include "door/door_state.h"
#include "door/pcboard_sys.h"
#include "platform/host_endpoint.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "serial/comm.h"
#include "tests/support/virtual_clock.h"

#ifndef OMPAIR_FUZZ_FILE
#error "OMPAIR_FUZZ_FILE names the drop file the input stands for"
#endif

namespace {

constexpr std::uint16_t enter_key = 0x1C0D;

// The DOS file API over files held in memory: enough for the readers and the write-back.
class MemoryFiles final : public pc::DosFiles {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;

  pc::DosResult<pc::FileHandle> open(const std::string& path, pc::Access, pc::Sharing,
                                     pc::Translation) override {
    if (files.count(path) == 0) return {0, pc::DosError::file_not_found};
    const auto handle = static_cast<pc::FileHandle>(next_handle_++);
    open_[handle] = Open{path, 0};
    return {handle};
  }
  pc::DosResult<pc::FileHandle> create(const std::string& path, pc::Sharing sharing,
                                       pc::Translation translation) override {
    files[path].clear();
    return open(path, pc::Access::read_write, sharing, translation);
  }
  pc::DosError close(pc::FileHandle handle) override {
    return open_.erase(handle) == 1 ? pc::DosError::none : pc::DosError::invalid_handle;
  }
  pc::DosResult<std::size_t> read(pc::FileHandle handle, std::span<std::uint8_t> buffer) override {
    Open* file = find(handle);
    if (file == nullptr) return {0, pc::DosError::invalid_handle};
    const std::vector<std::uint8_t>& bytes = files[file->path];
    std::size_t n = 0;
    while (n < buffer.size() && file->position < bytes.size())
      buffer[n++] = bytes[file->position++];
    return {n};
  }
  pc::DosResult<std::size_t> write(pc::FileHandle handle,
                                   std::span<const std::uint8_t> bytes) override {
    Open* file = find(handle);
    if (file == nullptr) return {0, pc::DosError::invalid_handle};
    std::vector<std::uint8_t>& contents = files[file->path];
    if (bytes.empty()) contents.resize(file->position);
    for (const std::uint8_t byte : bytes) {
      if (file->position < contents.size()) {
        contents[file->position] = byte;
      } else {
        contents.push_back(byte);
      }
      ++file->position;
    }
    return {bytes.size()};
  }
  pc::DosResult<std::uint32_t> seek(pc::FileHandle handle, std::int64_t offset,
                                    pc::SeekOrigin origin) override {
    Open* file = find(handle);
    if (file == nullptr) return {0, pc::DosError::invalid_handle};
    const std::int64_t base = origin == pc::SeekOrigin::start ? 0
                              : origin == pc::SeekOrigin::current
                                  ? static_cast<std::int64_t>(file->position)
                                  : static_cast<std::int64_t>(files[file->path].size());
    if (base + offset < 0) return {0, pc::DosError::invalid_function};
    file->position = static_cast<std::size_t>(base + offset);
    return {static_cast<std::uint32_t>(file->position)};
  }
  pc::DosResult<std::uint32_t> length(pc::FileHandle handle) override {
    Open* file = find(handle);
    if (file == nullptr) return {0, pc::DosError::invalid_handle};
    return {static_cast<std::uint32_t>(files[file->path].size())};
  }
  pc::DosError lock(pc::FileHandle, std::uint32_t, std::uint32_t) override {
    return pc::DosError::none;
  }
  pc::DosError unlock(pc::FileHandle, std::uint32_t, std::uint32_t) override {
    return pc::DosError::none;
  }
  pc::DosError remove(const std::string& path) override {
    return files.erase(path) == 1 ? pc::DosError::none : pc::DosError::file_not_found;
  }
  bool exists(const std::string& path) override { return files.count(path) == 1; }
  std::size_t open_count() const { return open_.size(); }

 private:
  struct Open {
    std::string path;
    std::size_t position = 0;
  };
  Open* find(pc::FileHandle handle) {
    const auto at = open_.find(handle);
    return at == open_.end() ? nullptr : &at->second;
  }
  std::map<pc::FileHandle, Open> open_;
  unsigned next_handle_ = 5;
};

// The sysop at the keyboard presses Enter whenever the door waits for a key.
class EnterKeys final : public pc::HostEndpoint {
 public:
  explicit EnterKeys(pc::Machine& machine) : machine_(machine) {}
  bool pump() override { return machine_.keys().empty() && machine_.keys().push(enter_key); }

 private:
  pc::Machine& machine_;
};

// One virtual PC for every input; each input runs on a freshly reset door.
struct VirtualPc {
  VirtualPc() {
    machine.dos().set_files(&files);
    machine.add_endpoint(keys);
    pc::bind_machine(&machine);
  }
  testing_support::VirtualClock clock;
  pc::Machine machine{clock};
  MemoryFiles files;
  EnterKeys keys{machine};
};

// A broken promise: says which and aborts, so that the fuzzer keeps the input.
void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "drop file fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static VirtualPc* const machine = new VirtualPc;  // lives for the whole run
  const std::string name = OMPAIR_FUZZ_FILE;
  const std::vector<std::uint8_t> input(data, data + size);
  door_library_reset();
  machine->files.files.clear();
  machine->files.files[name] = input;

  const int result = door_open(name.c_str(), nullptr, nullptr);
  require(result == open_result::ok || result == open_result::cannot_read,
          "door start-up gave a code other than 0 or 2");
  if (result == open_result::ok) door_close();
  require(serial_port.handlers_installed == 0, "a handler stayed installed");
  require(pcboard_file.open == 0 && machine->files.open_count() == 0, "a file stayed open");
  require(machine->files.files[name] == input, "the call changed the drop file");
  return 0;
}
