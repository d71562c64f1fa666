// Eight nodes of a BBS run the real program at once on one shared folder, each in a window
// of one tmux server (a terminal for the sysop's console), each from its own GENERIC.SYS
// and for a caller of its own. They start on a folder with no OmPair.USR, so all eight create
// it and add their callers at the same moment; then caller n plays n games, the first
// solved (a one-word OmPair.WRD, so the answer is known) and the others quit at once, the
// nodes in step so that their saves meet. Afterwards the file must be whole, with one
// header and exactly one record per caller holding that caller's own score and count.
// And one caller on two nodes at once: both calls read the record at their start, and
// each save keeps what the other saved before it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tmux.h"

namespace {

using testing_support::eventually;
using testing_support::file_text;
using testing_support::free_port;
using testing_support::run;
using testing_support::shell_quote;
using testing_support::TempDir;

constexpr int node_count = 8;
constexpr std::size_t record_size = 41;
constexpr const char* word = "PAIRS";
constexpr std::int32_t points_for_the_word = 50 + 5;  // solved before any turn
constexpr auto slow_step = std::chrono::seconds{30};  // a solved game waits 8 s in all

// Today as the door writes it, MM/DD/YY.
std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 16> text{};
  std::strftime(text.data(), text.size(), "%m/%d/%y", &local);
  return text.data();
}

std::int64_t little_endian(const std::string& bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    value |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  }
  return size == 2 ? static_cast<std::int16_t>(value) : static_cast<std::int32_t>(value);
}

// A zero-terminated text field of a record.
std::string field(const std::string& record, std::size_t at, std::size_t size) {
  const std::string raw = record.substr(at, size);
  return raw.substr(0, raw.find('\0'));
}

// One tmux server (tmux -L, no configuration file) with a window of 80x25 for each node,
// so that one tmux command can send a key to every node at once. At the end the server and
// all it left are ended (end_tmux_server).
class NodePanes {
 public:
  explicit NodePanes(const std::string& name)
      : base_("env -u TMUX tmux -u -L " + name + " -f /dev/null"),
        end_([name] { testing_support::end_tmux_server(name); }) {}
  NodePanes(const NodePanes&) = delete;
  NodePanes& operator=(const NodePanes&) = delete;

  // Starts window `n` running the shell command.
  void start(int n, const std::string& shell_command) {
    const std::string size = " -x " + std::to_string(testing_support::pane_columns) + " -y " +
                             std::to_string(testing_support::pane_rows);
    run(base_ +
        (n == 1 ? " start-server \\; set-option -g status off \\; new-session -d -s nodes" + size +
                      " -n w1 "
                : " new-window -d -t nodes -n w" + std::to_string(n) + " ") +
        shell_quote(shell_command));
  }
  std::string capture(int n) { return run(base_ + " capture-pane -p -t " + target(n)); }
  // Waits until window `n` shows `text`.
  bool shows(int n, const std::string& text) {
    return eventually([&] { return capture(n).find(text) != std::string::npos; }, slow_step);
  }
  // tmux send-keys to each of the windows, all in one tmux command.
  void send(const std::vector<int>& windows, const std::string& keys) {
    std::string command = base_;
    for (const int n : windows) {
      command +=
          (n == windows.front() ? " send-keys -t " : " \\; send-keys -t ") + target(n) + " " + keys;
    }
    run(command);
  }

 private:
  static std::string target(int n) { return "nodes:w" + std::to_string(n); }
  std::string base_;
  testing_support::Watchdog end_;
};

// A folder for the nodes: the game's files (one word, PAIRS, whose answer is known) and a
// folder per node with its GENERIC.SYS; window n runs the program for node n.
void start_nodes(const TempDir& dir, NodePanes& panes, int nodes, std::vector<int>& all) {
  const std::filesystem::path shared(dir.path());
  const std::filesystem::path source(OMPAIR_SOURCE_TREE);
  std::filesystem::copy_file(source / "data" / "OmPair.HLP", shared / "OmPair.HLP");
  std::ofstream(shared / "OmPair.CNF", std::ios::binary) << "nodes test\r\n\r\n8\r\n";
  std::ofstream(shared / "OmPair.ITM", std::ios::binary)
      << "APPLE\r\nPEAR\r\nPLUM\r\nFIG\r\nLIME\r\nKIWI\r\nDATE\r\nLEMON\r\nMANGO\r\nGRAPE\r\n";
  std::ofstream(shared / "OmPair.WRD", std::ios::binary) << word << "\r\n";
  for (int n = 1; n <= nodes; ++n) {
    const std::string folder = "node" + std::to_string(n);
    std::filesystem::create_directory(shared / folder);
    std::filesystem::copy_file(source / "examples" / "GENERIC.SYS",
                               shared / folder / "GENERIC.SYS");
    panes.start(n, "ulimit -c 0; cd " + shell_quote(dir.path()) + " && " +
                       shell_quote(OMPAIR_PROGRAM) + " " + folder +
                       "/GENERIC.SYS; echo EXIT=$? > " + folder + "/status; exec cat");
    all.push_back(n);
  }
}

TEST(Nodes, EightCallersAtOnceEachKeepTheirOwnRecord) {
  const std::string day_at_start = today();  // the calls' date, unless midnight passes
  TempDir dir("ompair-nodes");
  ASSERT_FALSE(dir.path().empty());
  NodePanes panes("ompair-nodes-" + std::to_string(getpid()));
  std::vector<int> all;
  start_nodes(dir, panes, node_count, all);
  // Waits until every window of `windows` shows `text`.
  const auto all_show = [&](const std::vector<int>& windows, const std::string& text) {
    for (const int n : windows) {
      if (!panes.shows(n, text)) {
        ADD_FAILURE() << "node " << n << " never showed " << text << "\n" << panes.capture(n);
        return false;
      }
    }
    return true;
  };

  // Every node asks its caller's name; the names are typed, then all eight Enters go in
  // one tmux command, so that the nodes create the file and add their callers together.
  ASSERT_TRUE(all_show(all, "Please enter first and last name (MAX 25) ->"));
  for (const int n : all) panes.send({n}, shell_quote("caller " + std::to_string(n)));
  for (const int n : all) ASSERT_TRUE(panes.shows(n, "caller " + std::to_string(n)));
  panes.send(all, "Enter");
  ASSERT_TRUE(all_show(all, "Press (Enter) to continue:"));
  panes.send(all, "Enter");
  ASSERT_TRUE(all_show(all, "Enter Command?"));

  // Round r: every caller with games still to play starts one. The first is solved at the
  // first prompt; the later ones are quit at once, so that the saves come together.
  for (int round = 1; round <= node_count; ++round) {
    std::vector<int> playing;
    for (const int n : all) {
      if (n >= round) playing.push_back(n);
    }
    panes.send(playing, "p Enter");
    ASSERT_TRUE(all_show(playing, "(Selection #1):"));
    if (round == 1) {
      panes.send(playing, "s Enter");
      ASSERT_TRUE(all_show(playing, "Enter your Complete Answer :"));
      panes.send(playing, std::string(word) + " Enter");
    } else {
      panes.send(playing, "q Enter");
    }
    ASSERT_TRUE(all_show(playing, "Enter Command?"));
  }

  panes.send(all, "q Enter");
  for (const int n : all) {
    const std::string status = dir.path() + "/node" + std::to_string(n) + "/status";
    ASSERT_TRUE(eventually([&] { return file_text(status).find('\n') != std::string::npos; }))
        << panes.capture(n);
    EXPECT_EQ(file_text(status), "EXIT=0\n") << "node " << n;
  }

  // The file: whole records only, the header first, then one record for each caller.
  const std::string file = file_text(dir.path() + "/OmPair.USR");
  ASSERT_EQ(file.size(), record_size * (node_count + 1));
  const std::string header = file.substr(0, record_size);
  EXPECT_EQ(little_endian(header, 0, 4), 0);
  EXPECT_EQ(field(header, 4, 26).size(), 25u) << "the header's marker";
  EXPECT_EQ(little_endian(header, 39, 2), 0);
  std::map<std::string, int> seen;
  for (std::size_t at = record_size; at < file.size(); at += record_size) {
    const std::string record = file.substr(at, record_size);
    const std::string name = field(record, 4, 26);
    ++seen[name];
    ASSERT_EQ(name.rfind("CALLER ", 0), 0u) << "slot " << at / record_size + 1 << ": " << name;
    const int n = std::stoi(name.substr(7));
    EXPECT_EQ(little_endian(record, 0, 4), points_for_the_word) << name;
    EXPECT_EQ(little_endian(record, 39, 2), n) << name << ": games started today";
    const std::string date = field(record, 30, 9);
    EXPECT_TRUE(date == day_at_start || date == today()) << name << ": " << date;
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(node_count));
  for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
}

// One caller on two nodes at once (or calling back while the first door is still
// ending): CALLER 1, with 100 points and one game today, starts on both; node 1 plays a
// game with a wrong answer (-5) and quits it, then node 2 plays one and solves it (+55).
// Each save applies its own call's changes to the record as the other left it: 150 points
// and three games, where the last save used to overwrite the first.
TEST(Nodes, OneCallerOnTwoNodesLosesNoUpdate) {
  const std::string day = today();
  TempDir dir("ompair-nodes");
  ASSERT_FALSE(dir.path().empty());
  std::string players(record_size, '\0');
  players.replace(4, 25, "OmPair player file header");
  std::string caller(record_size, '\0');
  caller[0] = 100;
  caller.replace(4, 8, "CALLER 1");
  caller.replace(30, 8, day);
  caller[39] = 1;
  std::ofstream(std::filesystem::path(dir.path()) / "OmPair.USR", std::ios::binary)
      << players + caller;
  NodePanes panes("ompair-nodes2-" + std::to_string(getpid()));
  std::vector<int> both;
  start_nodes(dir, panes, 2, both);
  const auto shows = [&](int n, const std::string& text) {
    if (panes.shows(n, text)) return true;
    ADD_FAILURE() << "node " << n << " never showed " << text << "\n" << panes.capture(n);
    return false;
  };
  for (const int n : both) {
    ASSERT_TRUE(shows(n, "Please enter first and last name (MAX 25) ->"));
    panes.send({n}, shell_quote("caller 1"));
    ASSERT_TRUE(shows(n, "caller 1"));
    panes.send({n}, "Enter");
    ASSERT_TRUE(shows(n, "Press (Enter) to continue:"));
    panes.send({n}, "Enter");
    ASSERT_TRUE(shows(n, "Enter Command?"));
  }

  panes.send({1}, "p Enter");
  ASSERT_TRUE(shows(1, "(Game 2 of 8)"));
  panes.send({1}, "s Enter");
  ASSERT_TRUE(shows(1, "Enter your Complete Answer :"));
  panes.send({1}, "WRONG Enter");
  ASSERT_TRUE(shows(1, "(Current Score = 95)"));
  panes.send({1}, "q Enter");
  ASSERT_TRUE(shows(1, "Enter Command?"));

  panes.send({2}, "p Enter");
  ASSERT_TRUE(shows(2, "(Selection #1):"));
  panes.send({2}, "s Enter");
  ASSERT_TRUE(shows(2, "Enter your Complete Answer :"));
  panes.send({2}, std::string(word) + " Enter");
  ASSERT_TRUE(shows(2, "Enter Command?"));

  panes.send(both, "q Enter");
  for (const int n : both) {
    const std::string status = dir.path() + "/node" + std::to_string(n) + "/status";
    ASSERT_TRUE(eventually([&] { return file_text(status).find('\n') != std::string::npos; }))
        << panes.capture(n);
    EXPECT_EQ(file_text(status), "EXIT=0\n") << "node " << n;
  }
  const std::string file = file_text(dir.path() + "/OmPair.USR");
  ASSERT_EQ(file.size(), 2 * record_size);
  const std::string record = file.substr(record_size);
  EXPECT_EQ(field(record, 4, 26), "CALLER 1");
  EXPECT_EQ(little_endian(record, 0, 4), 100 - 5 + points_for_the_word);
  EXPECT_EQ(little_endian(record, 39, 2), 3) << "games started today";
  EXPECT_EQ(field(record, 30, 9), day);
}

}  // namespace
