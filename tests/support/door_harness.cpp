/*
 * Queued keys move into the machine's BIOS buffer on each pump, and a wait that outlasts the
 * patience throws. The harness constructor enters a fresh folder, attaches files and keyboard to
 * the machine and binds it before resetting the door. The destructor unbinds the machine, returns
 * to the earlier directory and deletes the folder.
 */
#include "tests/support/door_harness.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "door/door_open.h"
#include "door/door_state.h"
#include "host/posix_dos_files.h"
#include "platform/pc.h"

namespace testing_support {

void ScriptedKeyboard::press(std::uint16_t key) { pending_.push_back(key); }

void ScriptedKeyboard::type(std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\r':
        press(0x1C0D);
        break;
      case '\b':
        press(0x0E08);
        break;
      case '\x1b':
        press(0x011B);
        break;
      default:
        // The unsigned char cast keeps byte 82h as 0082h; where char is signed, widening it
        // directly would give FF82h.
        press(static_cast<std::uint16_t>(static_cast<unsigned char>(c)));
        break;
    }
  }
}

bool ScriptedKeyboard::pump() {
  bool moved = false;
  while (!pending_.empty() && machine_.keys().room() > 0) {
    machine_.keys().push(pending_.front());
    pending_.pop_front();
    moved = true;
  }
  // Keys still unread in the buffer also restart the wait, so patience runs only while script and
  // buffer are both empty.
  if (moved || !machine_.keys().empty()) {
    idle_since_ = clock_.now();
  } else if (clock_.now() - idle_since_ > patience) {
    throw std::runtime_error("the door waited for a key the test did not type");
  }
  return moved;
}

DoorHarness::DoorHarness(pc::CalendarTime start) : clock(start) {
  previous_directory_ = std::filesystem::current_path().string();
  std::string pattern = (std::filesystem::temp_directory_path() / "ompair-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  std::filesystem::current_path(folder_);
  files_ = std::make_unique<host::PosixDosFiles>();
  machine.dos().set_files(files_.get());
  machine.add_endpoint(keyboard);
  pc::bind_machine(&machine);
  door_library_reset();
  // The call starts now, as door start-up records it: minutes used count from here.
  record_call_start();
}

DoorHarness::~DoorHarness() {
  pc::bind_machine(nullptr);
  std::error_code ignored;
  // The folder is left before it is deleted, and the error_code overloads keep a failure here from
  // throwing out of the destructor.
  std::filesystem::current_path(previous_directory_, ignored);
  std::filesystem::remove_all(folder_, ignored);
}

void DoorHarness::write_file(const std::string& name, std::string_view contents) {
  std::ofstream out(std::filesystem::path(folder_) / name, std::ios::binary);
  out << contents;
}

std::string DoorHarness::read_file(const std::string& name) const {
  std::ifstream in(std::filesystem::path(folder_) / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testing_support
