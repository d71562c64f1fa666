#include "host/door32_line.h"

#include <fcntl.h>

#include <filesystem>
#include <fstream>

#include "platform/door32_comm.h"

namespace host {

namespace {

// As much of the file as the door reads of a text drop file.
constexpr std::size_t read_limit = 4095;

}  // namespace

Door32Line door32_line(std::span<char* const> arguments) {
  if (arguments.size() < 2 || arguments[1] == nullptr) return {};
  const char* path = arguments[1];
  if (!pc::names_door32_sys(path)) return {};
  // Only a plain file is read here (a FIFO would hold the start up); the door says what is
  // wrong with anything else.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text(read_limit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  const pc::Door32Reading reading = pc::read_door32_connection(text);
  if (!reading.connection || reading.connection->comm == pc::Door32Comm::local) return {};
  const int handle = reading.connection->handle;
  const bool telnet = reading.connection->comm == pc::Door32Comm::telnet;
  if (fcntl(handle, F_GETFD) == -1) {
    return {{},
            "the DOOR32.SYS's " + std::string(telnet ? "socket" : "comm") + " handle " +
                std::to_string(handle) + " is no open descriptor",
            handle};
  }
  return {"FD:" + std::to_string(handle) + (telnet ? ",telnet" : ""), {}, handle};
}

}  // namespace host
