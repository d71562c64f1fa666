// End-to-end helpers: a free loopback port, a file's text, a tmux server of the test's own with one
// 80x25 pane that runs a shell command, read back with capture-pane and typed into with send-keys;
// a temporary folder; a shell runner; and the wait for a condition with a deadline.
// A test leaves nothing behind, whether it passes, fails an ASSERT or is killed at its timeout:
// no tmux server or socket, no process its panes started, no temporary folder.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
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

// The sample PCBOARD.SYS of the source tree made a remote call: a connection speed in place
// of Local, and the port digit 1 (COM1). Empty when the sample is shorter than a real file.
std::string remote_pcboard_sys(const std::string& source_tree);

// A TCP port on the loopback that nothing listens on now.
int free_port();

// Polls `condition` until it holds or `deadline` passes; true when it held.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds deadline = std::chrono::seconds{10});

// Runs `cleanup` once, when this object goes; or, if the test process dies first (a test that
// ctest kills at its timeout runs no destructors), in a process of its own that waits for that
// death outside the test's process tree (ctest kills the whole tree). The destructor returns once
// `cleanup` has run. `cleanup` runs in a forked copy of the test process: it must not rely on
// other threads (the end-to-end tests have none).
class Watchdog {
 public:
  explicit Watchdog(std::function<void()> cleanup);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::function<void()> cleanup_;
  int alive_ = -1;  // written by nobody: the watchdog reads its end until this one closes
  int done_ = -1;   // the watchdog writes a byte here once `cleanup` has run
};

// Ends the tmux server named `name` (tmux -L) and all it left: the server, every process that
// runs in its panes or was started from them (tmux marks each with TMUX=<socket>,... in its
// environment; a hang-up first, then SIGTERM, then SIGKILL), its pipe-pane jobs, and the socket
// file, which tmux itself leaves behind. Does nothing that is not there.
void end_tmux_server(const std::string& name);

// One tmux server named `name` (tmux -L; a long name is shortened) with one session (80x25 unless
// start says) and no status line, started without any configuration file; at the end the server and
// all it left are ended (end_tmux_server).
class Tmux {
 public:
  explicit Tmux(const std::string& name);
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Starts the session, its pane running `shell_command`; the pane is 80x25 unless `rows`
  // and `columns` say otherwise.
  void start(const std::string& shell_command, int rows = pane_rows, int columns = pane_columns);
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
  Watchdog end_;  // end_tmux_server when the test is done with it
};

// A directory of its own (removed with everything in it at the end, also when the test process
// is killed); `prefix` starts its name in the system's temporary folder.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "ompair-e2e");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::unique_ptr<Watchdog> remove_;
};

}  // namespace testing_support
