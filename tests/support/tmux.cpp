#include "tests/support/tmux.h"

#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {

namespace {
constexpr auto poll_interval = std::chrono::milliseconds{20};
constexpr const char* session = "pane";
}  // namespace

std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void copy_sample_data(const std::string& source_tree, const std::string& folder) {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(source_tree) / "data")) {
    std::filesystem::copy_file(entry.path(),
                               std::filesystem::path(folder) / entry.path().filename());
  }
}

int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), n);
  pclose(pipe);
  return output;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(poll_interval);
  }
  return condition();
}

Tmux::Tmux(const std::string& name) : base_("env -u TMUX tmux -u -L " + name + " -f /dev/null") {}

Tmux::~Tmux() { run(base_ + " kill-server 2>/dev/null"); }

void Tmux::start(const std::string& shell_command) {
  run(base_ + " start-server \\; set-option -g status off \\; new-session -d -x " +
      std::to_string(pane_columns) + " -y " + std::to_string(pane_rows) + " -s " + session + " " +
      shell_quote(shell_command));
}

std::string Tmux::capture(bool with_colours) {
  return run(base_ + " capture-pane -p " + (with_colours ? "-e " : "") + "-t " + session);
}

void Tmux::send_keys(const std::string& keys) {
  run(base_ + " send-keys -t " + session + " " + keys);
}

bool Tmux::shows(const std::string& text) {
  return eventually([&] { return capture().find(text) != std::string::npos; });
}

void Tmux::record(const std::string& path) {
  run(base_ + " pipe-pane -o -t " + session + " " + shell_quote("cat >> " + shell_quote(path)));
}

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace testing_support
