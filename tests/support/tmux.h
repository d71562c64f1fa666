// End-to-end helpers: a free loopback port, a file's text, a tmux server of the test's own with one
// 80x25 pane that runs a shell command, read back with capture-pane and typed into with send-keys;
// a temporary folder; a shell runner; and the wait for a condition with a deadline.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace testing_support {

inline constexpr int pane_rows = 25;
inline constexpr int pane_columns = 80;

// `text` as one word for the shell.
std::string shell_quote(const std::string& text);

// Runs a shell command and returns its standard output.
std::string run(const std::string& command);

// What a file holds, or "" when it cannot be read.
std::string file_text(const std::string& path);

// Copies the sample data files (`data/` of the source tree) into `folder`, as a door's
// folder holds them.
void copy_sample_data(const std::string& source_tree, const std::string& folder);

// A TCP port on the loopback that nothing listens on now.
int free_port();

// Polls `condition` until it holds or `deadline` passes; true when it held.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds deadline = std::chrono::seconds{10});

// One tmux server named `name` (tmux -L) with one session of 80x25 and no status line,
// started without any configuration file; the server is killed at the end.
class Tmux {
 public:
  explicit Tmux(const std::string& name);
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Starts the session, its pane running `shell_command`.
  void start(const std::string& shell_command);
  // What the pane shows, one line per row; with `with_colours` the SGR codes too (-e).
  std::string capture(bool with_colours = false);
  // tmux send-keys with `keys` as written (key names, or quoted text).
  void send_keys(const std::string& keys);
  // Waits until the pane shows `text`.
  bool shows(const std::string& text);
  // From now on, every byte the pane's program writes is appended to the file at `path`
  // (what was on the screen only for a moment can be found there afterwards).
  void record(const std::string& path);

 private:
  std::string base_;
};

// A directory of its own (removed with everything in it at the end); `prefix` starts its
// name in the system's temporary folder.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "ompair-e2e");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace testing_support
