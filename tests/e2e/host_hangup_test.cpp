// What a BBS host does to the door when a call must end, at every kind of prompt, on the
// real program with the sysop's console in tmux. Hosts hang up with SIGHUP, then SIGTERM
// about 5 s later, then SIGKILL about 5 s after that; some space the signals 3 s apart,
// some send SIGTERM alone, some send nothing more after the SIGHUP. The caller may also
// hang up (the TCP caller closes its socket), or the BBS may close the door's standard
// input and output (a caller on a STDIO line). A BBS that hands the caller over on a raw
// pty, the door's controlling terminal, hangs up by closing the pty's master: the kernel
// sends the door SIGHUP, and the door's reads and writes on the line fail with EIO; some
// such hosts send their own signals after that.
//
// Whatever the host does, the door must end by itself before the host's SIGKILL, with
// status 0, the player file whole, PCBOARD.SYS written back and the sysop's terminal
// given back. A host that sends nothing after the hang-up leaves a sysop in the shell
// there as long as they like: once they leave it the door must end by itself. A game the
// hang-up cut short still counts on the caller's next call.
//
// The door runs in the pane under a shell that keeps its exit status; the test sends the
// host's signals to the door's process itself. On a pty the test is the host and runs the
// door itself, with no sysop's console (the door's terminal is the caller's).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/support/pty_host.h"
#include "tests/support/telnet_caller.h"
#include "tests/support/tmux.h"

namespace {

using namespace std::chrono_literals;
using testing_support::Clock;
using testing_support::eventually;
using testing_support::file_text;
using testing_support::free_port;
using testing_support::PtyHost;
using testing_support::shell_quote;
using testing_support::TelnetCaller;
using testing_support::TempDir;
using testing_support::Tmux;

// --- The player file ---------------------------------------------------------------------

constexpr std::size_t record_size = 41;
constexpr std::size_t name_offset = 4;
constexpr std::size_t name_size = 26;
constexpr std::size_t date_offset = 30;
constexpr std::size_t games_offset = 39;

// One 41-byte record: score, name, date of the last game, games that day (little-endian).
std::string player_record(std::uint32_t score, const std::string& name, const std::string& date,
                          std::uint16_t games) {
  std::string bytes(record_size, '\0');
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>(score >> (8 * i) & 0xFF);
  bytes.replace(name_offset, name.size(), name);
  bytes.replace(date_offset, date.size(), date);
  bytes[games_offset] = static_cast<char>(games & 0xFF);
  bytes[games_offset + 1] = static_cast<char>(games >> 8);
  return bytes;
}

// A player file other callers have played in: the header and two records.
std::string earlier_player_file() {
  return player_record(0, "OmPair player file header", "", 0) +
         player_record(120, "ALICE SMITH", "01/01/26", 1) +
         player_record(75, "BOB JONES", "00:00:00", 0);
}

// --- The drop files ----------------------------------------------------------------------

// Where the door keeps the minutes left in PCBOARD.SYS, and the BBS's next event.
constexpr std::size_t minutes_left_offset = 109;
constexpr std::size_t event_time_offset = 112;
constexpr std::size_t event_active_offset = 117;
constexpr int minutes_in_file = 60;
constexpr int minutes_to_event = 30;

// The remote PCBOARD.SYS with a BBS event 30 minutes from now that may not slide: the door
// cuts the call's 60 minutes to the event, and what it writes back at exit (the minutes
// left, at every time check) then differs from what the file held, as it does after a
// normal call.
std::string pcboard_with_event() {
  std::string image = testing_support::remote_pcboard_sys(OMPAIR_SOURCE_TREE);
  if (image.size() < 128) return {};
  const std::time_t later = std::time(nullptr) + minutes_to_event * 60;
  std::tm local{};
  localtime_r(&later, &local);
  char event[16];
  std::snprintf(event, sizeof event, "%02d:%02d", local.tm_hour, local.tm_min);
  image.replace(event_time_offset, 5, event, 5);
  image.replace(event_active_offset, 2, "-1");
  image[minutes_left_offset] = static_cast<char>(minutes_in_file);
  image[minutes_left_offset + 1] = 0;
  return image;
}

// --- The caller --------------------------------------------------------------------------

// The caller's side of the line: keys in, the door's output read up to a text.
class Caller {
 public:
  virtual ~Caller() = default;
  // Sends the keys; false when the line is gone.
  virtual bool send(std::string_view keys) = 0;
  // Reads until `text` comes after what was seen so far.
  virtual bool sees(const std::string& text) = 0;
  // The caller's end of the line closes.
  virtual void hang_up() = 0;
  virtual std::string transcript() const = 0;
};

// A telnet caller on the door's TCP-LISTEN line.
class TcpCaller : public Caller {
 public:
  bool connect(int port) { return line_->connect(static_cast<std::uint16_t>(port)); }
  bool send(std::string_view keys) override { return line_ && line_->send(keys); }
  bool sees(const std::string& text) override {
    if (!line_) return false;
    const auto at = line_->wait_for(text, seen_, Clock::now() + 20s);
    if (at) seen_ = *at + text.size();
    return at.has_value();
  }
  void hang_up() override {
    transcript_ = line_->transcript();
    line_.reset();
  }
  std::string transcript() const override { return line_ ? line_->transcript() : transcript_; }

 private:
  std::unique_ptr<TelnetCaller> line_ = std::make_unique<TelnetCaller>();
  std::size_t seen_ = 0;
  std::string transcript_;
};

// The BBS's end of the door's standard input and output: two named pipes the test holds
// open (read and write both, so that neither open waits for the door).
class StdioCaller : public Caller {
 public:
  StdioCaller(const std::string& input, const std::string& output) {
    if (mkfifo(input.c_str(), 0600) != 0 || mkfifo(output.c_str(), 0600) != 0) return;
    keys_ = open(input.c_str(), O_RDWR | O_CLOEXEC);
    door_output_ = open(output.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
  ~StdioCaller() override { hang_up(); }
  StdioCaller(const StdioCaller&) = delete;
  StdioCaller& operator=(const StdioCaller&) = delete;

  bool ready() const { return keys_ >= 0 && door_output_ >= 0; }
  bool send(std::string_view keys) override {
    return keys_ >= 0 &&
           write(keys_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
  }
  bool sees(const std::string& text) override {
    const auto deadline = Clock::now() + 20s;
    for (;;) {
      const auto at = transcript_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (door_output_ < 0 || left <= 0ms) return false;
      pollfd readable{door_output_, POLLIN, 0};
      if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
      std::array<char, 4096> bytes{};
      const ssize_t got = read(door_output_, bytes.data(), bytes.size());
      if (got > 0) transcript_.append(bytes.data(), static_cast<std::size_t>(got));
    }
  }
  void hang_up() override {
    for (int* fd : {&keys_, &door_output_}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }
  std::string transcript() const override { return transcript_; }

 private:
  int keys_ = -1;
  int door_output_ = -1;
  std::string transcript_;
  std::size_t seen_ = 0;
};

// The BBS's end of a pty that the door has as its controlling terminal and its standard
// input and output (PtyHost): the host hangs up by closing the master.
class PtyCaller : public Caller {
 public:
  explicit PtyCaller(std::unique_ptr<PtyHost> host) : host_(std::move(host)) {}
  bool send(std::string_view keys) override { return host_->send(keys); }
  bool sees(const std::string& text) override { return host_->sees(text); }
  void hang_up() override { host_->hang_up(); }
  std::string transcript() const override { return host_->transcript(); }
  PtyHost& host() { return *host_; }

 private:
  std::unique_ptr<PtyHost> host_;
};

// --- The table ---------------------------------------------------------------------------

// What the caller types and then sees.
struct Step {
  const char* keys;
  const char* shown;
};

enum class SysopKey : std::uint8_t { none, chat, shell };

// A prompt the door waits at: the drop file that brings the caller there, the caller's
// steps after the first screen, and the sysop's key pressed at the menu.
struct PromptCase {
  const char* name;
  bool asks_name;  // GENERIC.SYS: the door asks the caller's name first
  const char* first_screen;
  std::vector<Step> steps;
  SysopKey sysop_key;
};

void PrintTo(const PromptCase& prompt, std::ostream* out) { *out << prompt.name; }

const Step to_menu{"\r", "Enter Command?"};
const Step to_game{"p\r", "(Selection #1)"};

const std::vector<PromptCase> prompts{
    {"Name", true, "Please enter first and last name", {}, SysopKey::none},
    {"Title", false, "Press (Enter) to continue", {}, SysopKey::none},
    {"Menu", false, "Press (Enter) to continue", {to_menu}, SysopKey::none},
    {"Selection", false, "Press (Enter) to continue", {to_menu, to_game}, SysopKey::none},
    {"Answer",
     false,
     "Press (Enter) to continue",
     {to_menu, to_game, {"s\r", "Enter your Complete Answer"}},
     SysopKey::none},
    {"Pager", false, "Press (Enter) to continue", {to_menu, {"h\r", "More:"}}, SysopKey::none},
    {"Chat", false, "Press (Enter) to continue", {to_menu}, SysopKey::chat},
    {"Shell", false, "Press (Enter) to continue", {to_menu}, SysopKey::shell},
};

// A signal the host sends, `after` the previous step.
struct HostSignal {
  std::chrono::milliseconds after;
  int number;
};

enum class LineKind : std::uint8_t { tcp, stdio, pty };
enum class Hangup : std::uint8_t { host, caller_socket, stdio_closed, master_closed };

// What the host does: the line the caller is on, how the call is cut, and the signals
// the host sends then (the last a SIGKILL, where the host sends one).
struct ActionCase {
  const char* name;
  LineKind line;
  Hangup hangup;
  std::vector<HostSignal> signals;
};

void PrintTo(const ActionCase& action, std::ostream* out) { *out << action.name; }

const std::vector<ActionCase> actions{
    {"Sighup", LineKind::tcp, Hangup::host, {{0ms, SIGHUP}}},
    {"SighupSigtermSigkill",
     LineKind::tcp,
     Hangup::host,
     {{0ms, SIGHUP}, {5s, SIGTERM}, {5s, SIGKILL}}},
    {"SighupSigtermSigkill3s",
     LineKind::tcp,
     Hangup::host,
     {{0ms, SIGHUP}, {3s, SIGTERM}, {3s, SIGKILL}}},
    {"SigtermSigkill", LineKind::tcp, Hangup::host, {{0ms, SIGTERM}, {5s, SIGKILL}}},
    {"CallerHangsUp", LineKind::tcp, Hangup::caller_socket, {}},
    {"StdioClosed", LineKind::stdio, Hangup::stdio_closed, {}},
};

// A host that hands the caller over on a pty closes its master: the kernel's SIGHUP alone,
// the host's own SIGHUP, SIGTERM and SIGKILL 5 s apart after it, or its SIGTERM at once.
const std::vector<ActionCase> pty_actions{
    {"PtyClosed", LineKind::pty, Hangup::master_closed, {}},
    {"PtyClosedSighupSigtermSigkill",
     LineKind::pty,
     Hangup::master_closed,
     {{0ms, SIGHUP}, {5s, SIGTERM}, {5s, SIGKILL}}},
    {"PtyClosedSigtermSigkill",
     LineKind::pty,
     Hangup::master_closed,
     {{0ms, SIGTERM}, {5s, SIGKILL}}},
};

// The prompts a caller on a pty reaches: the sysop's keys need the sysop's console, and a
// door on the caller's terminal has none.
std::vector<PromptCase> caller_prompts() {
  std::vector<PromptCase> reached;
  std::copy_if(prompts.begin(), prompts.end(), std::back_inserter(reached),
               [](const PromptCase& prompt) { return prompt.sysop_key == SysopKey::none; });
  return reached;
}

bool sends_kill(const ActionCase& action) {
  return !action.signals.empty() && action.signals.back().number == SIGKILL;
}

// --- The call ----------------------------------------------------------------------------

bool has_line(const std::string& path) { return file_text(path).find('\n') != std::string::npos; }

bool process_alive(const std::string& pid_file) {
  const pid_t pid = static_cast<pid_t>(std::atol(file_text(pid_file).c_str()));
  return pid > 0 && kill(pid, 0) == 0;
}

// A door in a folder of its own with the sysop's console in a tmux pane and a caller.
class DoorCall : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir.path() + "/" + name; }

  // Sets up the folder and starts the door on `line`, with its caller connected.
  void start(bool generic_sys, LineKind line) {
    ASSERT_FALSE(dir.path().empty());
    testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
    if (players_before.empty()) players_before = earlier_player_file();
    std::ofstream(file("OmPair.USR"), std::ios::binary) << players_before;
    drop_name = generic_sys ? "GENERIC.SYS" : "PCBOARD.SYS";
    drop_before = generic_sys ? std::string("SYSOP\r\nCOM1:\r\n60\r\n") : pcboard_with_event();
    ASSERT_FALSE(drop_before.empty());
    std::ofstream(file(drop_name), std::ios::binary) << drop_before;
    // An hour old, so that the write-back at exit shows in the modification time too.
    drop_time_before = std::filesystem::last_write_time(file(drop_name)) - 1h;
    std::filesystem::last_write_time(file(drop_name), drop_time_before);
    // The sysop's shell notes its process and the descriptors the door gave it, then runs
    // on the sysop's terminal (so that the hang-up, not a shell on the caller's line, is
    // what each case tries).
    std::ofstream(file("shell.sh"))
        << "#!/bin/sh\necho $$ > shell-pid\n"
           "echo \"$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1)\" > shell-fds\n"
           "PS1='shell$ ' exec /bin/sh -i </dev/tty >/dev/tty 2>&1\n";
    std::filesystem::permissions(file("shell.sh"), std::filesystem::perms::owner_all);
    launch(sysop, line);
  }

  // Starts the door on `line` with its console in `console`, and connects its caller.
  void launch(Tmux& console, LineKind line) {
    std::string environment = "COMSPEC=" + shell_quote(file("shell.sh"));
    std::string redirections = " 2>err";
    int port = 0;
    if (line == LineKind::pty) {
      // The test is the host: it runs the door on the pty itself, as a door script would,
      // and notes its process as the pane's shell does.
      auto host =
          std::make_unique<PtyHost>(OMPAIR_PROGRAM, dir.path(), drop_name,
                                    std::vector<testing_support::DoorProcess::Variable>{
                                        {"COMSPEC", file("shell.sh")}, {"OMPAIR_COM1", "STDIO"}},
                                    "err");
      ASSERT_TRUE(host->started());
      std::ofstream(file("pid")) << host->pid() << "\n";
      auto pty = std::make_unique<PtyCaller>(std::move(host));
      door_on_pty = &pty->host();
      caller = std::move(pty);
      return;
    }
    if (line == LineKind::tcp) {
      port = free_port();
      environment += " OMPAIR_COM1=TCP-LISTEN:" + std::to_string(port) + ",telnet";
    } else {
      auto stdio = std::make_unique<StdioCaller>(file("caller-in"), file("caller-out"));
      ASSERT_TRUE(stdio->ready());
      caller = std::move(stdio);
      environment += " OMPAIR_COM1=STDIO OMPAIR_CONSOLE=tty";
      redirections = " <caller-in >caller-out" + redirections;
    }
    console.start("ulimit -c 0; cd " + shell_quote(dir.path()) +
                  " || exit; echo 'the sysop was here'; stty -g > modes-before; " + environment +
                  " sh -c 'echo $$ > pid; exec \"$0\" \"$1\"' " + shell_quote(OMPAIR_PROGRAM) +
                  " " + drop_name + redirections +
                  "; s=$?; stty -g > modes-after; echo EXIT=$s > status; exec cat");
    console.record(file("sysop.log"));
    if (line == LineKind::tcp) {
      ASSERT_TRUE(eventually([&] {
        return file_text(file("err")).find("waits for a caller") != std::string::npos;
      })) << console.capture();
      auto tcp = std::make_unique<TcpCaller>();
      ASSERT_TRUE(tcp->connect(port));
      caller = std::move(tcp);
    }
  }

  // Brings the caller to `prompt`.
  void reach(const PromptCase& prompt) {
    ASSERT_TRUE(caller->sees(prompt.first_screen)) << caller->transcript();
    for (const Step& step : prompt.steps) {
      ASSERT_TRUE(caller->send(step.keys));
      ASSERT_TRUE(caller->sees(step.shown)) << step.keys << "\n" << caller->transcript();
    }
    if (prompt.sysop_key == SysopKey::chat) {
      sysop.send_keys("F10");
      ASSERT_TRUE(caller->sees("Sysop chat active")) << caller->transcript();
    } else if (prompt.sysop_key == SysopKey::shell) {
      sysop.send_keys("F5");
      ASSERT_TRUE(eventually([&] { return process_alive(file("shell-pid")); })) << sysop.capture();
      ASSERT_TRUE(sysop.shows("shell$")) << sysop.capture();
      // The door runs it on the sysop's terminal, not on the caller's line.
      EXPECT_EQ(file_text(file("shell-fds")).find("caller-"), std::string::npos)
          << "the shell's standard input and output:\n"
          << file_text(file("shell-fds"));
    }
  }

  bool ended() {
    if (door_on_pty != nullptr && door_on_pty->ended() && !has_line(file("status"))) {
      // The status as the pane's shell notes it: 128 and the signal's number for a door a
      // signal ended.
      const int status = door_on_pty->status();
      std::ofstream(file("status"))
          << "EXIT=" << (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) << "\n";
    }
    return has_line(file("status"));
  }

  // The door ended with status 0, and left what it must.
  void expect_clean_end() {
    EXPECT_EQ(file_text(file("status")), "EXIT=0\n") << "(137: killed by the host's SIGKILL)\n"
                                                     << file_text(file("err"));
    EXPECT_NE(file_text(file("err")).find("ompair: call ended: "), std::string::npos)
        << file_text(file("err"));
    expect_player_file_whole();
    expect_drop_file_handed_back();
    if (door_on_pty == nullptr) expect_terminal_given_back();
  }

  // The records there before are unchanged, every record is whole and readable.
  void expect_player_file_whole() {
    const std::string players = file_text(file("OmPair.USR"));
    EXPECT_EQ(players.size() % record_size, 0u) << players.size() << " bytes";
    ASSERT_GE(players.size(), players_before.size());
    EXPECT_EQ(players.substr(0, players_before.size()), players_before);
    int callers_records = 0;
    for (std::size_t at = 0; at + record_size <= players.size(); at += record_size) {
      const std::string name = players.substr(at + name_offset, name_size);
      EXPECT_NE(name.find('\0'), std::string::npos) << "record " << at / record_size;
      const auto high_byte = static_cast<unsigned char>(players[at + games_offset + 1]);
      EXPECT_LT(high_byte, 0x80u) << "record " << at / record_size << " is void";
      if (name.rfind("JOHN DOE", 0) == 0) ++callers_records;
    }
    EXPECT_LE(callers_records, 1);
  }

  // PCBOARD.SYS comes back as a normal call's exit writes it: the minutes left (cut to the
  // event) in place of the 60 it came with, every other byte as it was. Text drop files
  // are never written.
  void expect_drop_file_handed_back() {
    const std::string after = file_text(file(drop_name));
    if (drop_name != "PCBOARD.SYS") {
      EXPECT_EQ(after, drop_before);
      return;
    }
    ASSERT_EQ(after.size(), drop_before.size());
    EXPECT_GT(std::filesystem::last_write_time(file(drop_name)), drop_time_before)
        << "PCBOARD.SYS was not written back";
    const int left = static_cast<unsigned char>(after[minutes_left_offset]) |
                     static_cast<unsigned char>(after[minutes_left_offset + 1]) << 8;
    EXPECT_GT(left, 0);
    EXPECT_LE(left, minutes_to_event) << "the minutes left were not written back";
    std::string rest = after;
    rest.replace(minutes_left_offset, 2, drop_before.substr(minutes_left_offset, 2));
    EXPECT_EQ(rest, drop_before);
  }

  // The pane is back on the screen from before the call, in the modes from before it, and
  // no shell the door started is left running.
  void expect_terminal_given_back() {
    ASSERT_TRUE(eventually([&] { return !file_text(file("modes-after")).empty(); }));
    EXPECT_EQ(file_text(file("modes-after")), file_text(file("modes-before")));
    const std::string screen = sysop.capture();
    EXPECT_EQ(screen.rfind("the sysop was here\n", 0), 0u) << screen;
    EXPECT_EQ(screen.find("ALT-H=Help"), std::string::npos) << screen;
    EXPECT_TRUE(eventually([&] { return !process_alive(file("shell-pid")); }, 5s))
        << "the sysop's shell still runs\n"
        << screen;
  }

  TempDir dir{"ompair-host-hangup"};
  Tmux sysop{"ompair-hangup-" + std::to_string(getpid())};
  std::unique_ptr<Caller> caller;
  PtyHost* door_on_pty = nullptr;  // the caller's, when the door runs on a pty
  std::string players_before;
  std::string drop_name;
  std::string drop_before;
  std::filesystem::file_time_type drop_time_before;
};

// The checks hold for a call the caller ends at the menu.
class HostHangupNormalCall : public DoorCall {};

TEST_F(HostHangupNormalCall, CallerQuitsAndTheDoorHandsTheCallBack) {
  ASSERT_NO_FATAL_FAILURE(start(false, LineKind::tcp));
  ASSERT_NO_FATAL_FAILURE(reach(prompts[2]));
  ASSERT_TRUE(caller->send("q\r"));
  ASSERT_TRUE(caller->sees("Returning to system")) << caller->transcript();
  ASSERT_TRUE(eventually([&] { return ended(); }, 30s)) << sysop.capture();
  expect_clean_end();
}

TEST_F(HostHangupNormalCall, PtyCallerQuitsAndTheDoorHandsTheCallBack) {
  ASSERT_NO_FATAL_FAILURE(start(false, LineKind::pty));
  ASSERT_NO_FATAL_FAILURE(reach(prompts[2]));
  ASSERT_TRUE(caller->send("q\r"));
  ASSERT_TRUE(caller->sees("Returning to system")) << caller->transcript();
  ASSERT_TRUE(eventually([&] { return ended(); }, 30s)) << caller->transcript();
  expect_clean_end();
}

class HostHangup : public DoorCall,
                   public ::testing::WithParamInterface<std::tuple<PromptCase, ActionCase>> {};

TEST_P(HostHangup, DoorEndsCleanlyBeforeTheHostKillsIt) {
  const PromptCase& prompt = std::get<0>(GetParam());
  const ActionCase& action = std::get<1>(GetParam());
  ASSERT_NO_FATAL_FAILURE(start(prompt.asks_name, action.line));
  ASSERT_NO_FATAL_FAILURE(reach(prompt));
  const pid_t door = static_cast<pid_t>(std::atol(file_text(file("pid")).c_str()));
  ASSERT_GT(door, 0);

  if (action.hangup != Hangup::host) caller->hang_up();
  for (const HostSignal& signal : action.signals) {
    // Each signal goes only to a door still running, as a host sends it.
    if (eventually([&] { return ended(); }, signal.after)) break;
    ASSERT_EQ(kill(door, signal.number), 0);
  }
  if (!sends_kill(action) && prompt.sysop_key == SysopKey::shell) {
    // Nothing more comes from the host; the sysop leaves the shell after a while.
    if (!eventually([&] { return ended() || !process_alive(file("shell-pid")); }, 3s)) {
      sysop.send_keys("'exit' Enter");
    }
  }
  // A bound only against a door that never ends: ten carrier samples and the modem's
  // off-hook take some 8 s, much longer under the sanitizers.
  ASSERT_TRUE(eventually([&] { return ended(); }, 60s)) << sysop.capture();
  expect_clean_end();
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<PromptCase, ActionCase>>& test) {
  return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostHangup,
                         ::testing::Combine(::testing::ValuesIn(prompts),
                                            ::testing::ValuesIn(actions)),
                         case_name);

INSTANTIATE_TEST_SUITE_P(Pty, HostHangup,
                         ::testing::Combine(::testing::ValuesIn(caller_prompts()),
                                            ::testing::ValuesIn(pty_actions)),
                         case_name);

// Today as the door writes it, MM/DD/YY.
std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 16> text{};
  std::strftime(text.data(), text.size(), "%m/%d/%y", &local);
  return text.data();
}

// A call that ends during a game still counts the game, and the caller cannot dodge the
// daily limit by hanging up: JOHN DOE has played one game of three today and starts the
// second; the host hangs up while it waits for a selection (with its signals, or by closing
// the pty the caller is on). The record then holds two games, and the caller's next call
// starts the third.
class GameCutShort : public DoorCall, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(GameCutShort, CountsOnTheNextCall) {
  const ActionCase& action = GetParam();
  const std::string day = today();
  const std::string johns_before = player_record(40, "JOHN DOE", day, 1);
  players_before = earlier_player_file() + johns_before;
  ASSERT_NO_FATAL_FAILURE(start(false, action.line));
  ASSERT_NO_FATAL_FAILURE(reach(prompts[3]));  // the selection prompt
  // (On a pty there is no sysop's screen to read the count from: the record shows it.)
  if (action.line != LineKind::pty) {
    ASSERT_TRUE(sysop.shows("(Game 2 of 3)")) << sysop.capture();
  }
  const pid_t door = static_cast<pid_t>(std::atol(file_text(file("pid")).c_str()));
  ASSERT_GT(door, 0);
  if (action.hangup != Hangup::host) caller->hang_up();
  for (const HostSignal& signal : action.signals) {
    if (eventually([&] { return ended(); }, signal.after)) break;
    ASSERT_EQ(kill(door, signal.number), 0);
  }
  ASSERT_TRUE(eventually([&] { return ended(); }, 60s)) << sysop.capture();
  EXPECT_EQ(file_text(file("status")), "EXIT=0\n") << file_text(file("err"));
  const std::string players = file_text(file("OmPair.USR"));
  ASSERT_EQ(players.size(), players_before.size());
  std::string johns = johns_before;
  johns[games_offset] = 2;
  EXPECT_EQ(players.substr(3 * record_size), johns) << "the game cut short is counted";

  // The next call of the same caller, on a fresh PCBOARD.SYS.
  for (const char* left : {"status", "err", "pid"}) std::filesystem::remove(file(left));
  std::ofstream(file(drop_name), std::ios::binary) << drop_before;
  Tmux next_call{"ompair-hangup-next-" + std::to_string(getpid())};
  ASSERT_NO_FATAL_FAILURE(launch(next_call, action.line));
  ASSERT_NO_FATAL_FAILURE(reach(prompts[3]));
  if (action.line != LineKind::pty) {
    EXPECT_TRUE(next_call.shows("(Game 3 of 3)")) << next_call.capture();
  }
  ASSERT_TRUE(caller->send("q\r"));
  ASSERT_TRUE(caller->sees("Enter Command?")) << caller->transcript();
  ASSERT_TRUE(caller->send("q\r"));
  ASSERT_TRUE(eventually([&] { return ended(); }, 30s)) << next_call.capture();
  johns[games_offset] = 3;
  EXPECT_EQ(file_text(file("OmPair.USR")).substr(3 * record_size), johns);
}

INSTANTIATE_TEST_SUITE_P(Cases, GameCutShort,
                         ::testing::Values(actions[0], actions[3], pty_actions[0], pty_actions[2]),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
