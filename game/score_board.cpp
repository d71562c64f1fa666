// The score board: the best 100 callers of all OmPair.USR holds (scores above 1), highest
// score first, written to OmPair.SCR as text and shown with the door's paged display.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "door/text.h"
#include "game/colours.h"
#include "game/player_file.h"
#include "game/player_record.h"
#include "game/user_file.h"
#include "platform/pc.h"
#include "term/output.h"
#include "term/prompts.h"

namespace {

constexpr const char* board_path = "OmPair.SCR";
constexpr std::size_t most_listed = 100;
constexpr std::size_t name_indent = 21;
constexpr std::size_t score_column = 30;  // from the start of the name
constexpr std::int32_t least_listed_score = 2;
// What stands on the board for a byte of a name that a terminal could take as a control.
constexpr char control_stand_in = '?';

constexpr const char* board_heading =
    "\n\n                      Ombrel Pairquest Score Board \n\n"
    "                     Name                          Score\n"
    "                     ___________________________________\n\n";

// Whether the record stands on the board: a caller's, with a score above 1 (the header's
// and void records are left out).
bool listed(const PlayerRecord& record) {
  return player_disk::is_caller_record(record) && record.score >= least_listed_score;
}

// Highest score first; callers with equal scores stay in the order they joined.
void sort_by_score(std::vector<PlayerRecord>& records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return compare_scores(a, b) < 0; });
}

// The board's records: the best 100 of every record in the file, wherever it stands,
// sorted; stops the program when the file cannot be opened or read. Only the best are
// kept while reading (the table is cut back to 100 whenever it has doubled), so a file
// of any length takes no more room than that.
std::vector<PlayerRecord> read_board_records() {
  pc::FileHandle handle = 0;
  if (!user_file::open(handle)) user_file::stop_on_open_error();
  const auto length = pc::files().length(handle);
  const std::uint32_t whole = length.ok() ? length.value / player_disk::record_size : 0;
  std::vector<PlayerRecord> best;
  user_file::RecordScan scan(handle, whole);
  for (std::uint32_t index = 0; index < whole; ++index) {
    PlayerRecord record;
    const user_file::Read read = scan.read(index, record);
    if (read == user_file::Read::failed) {
      user_file::close(handle);
      user_file::stop_on_open_error();
    }
    if (read == user_file::Read::end) break;
    if (!listed(record)) continue;
    best.push_back(record);
    if (best.size() == 2 * most_listed) {
      sort_by_score(best);
      best.resize(most_listed);
    }
  }
  user_file::close(handle);
  sort_by_score(best);
  if (best.size() > most_listed) best.resize(most_listed);
  return best;
}

// Whether a terminal may act on the byte rather than show it: the C0 controls, DEL, and
// 80h-9Fh. The last are letters of code page 437 (Ç, ü, é, Ä, É, Ü ...), but an 8-bit
// terminal that is not CP437 reads them as C1 controls (9Bh CSI, 9Dh OSC, 90h DCS), and a
// UTF-8 terminal reads C2h followed by one of them as the same controls. The caller's
// character set is not known to the door, so on the board they all stand in for '?'.
bool terminal_may_act_on(unsigned char byte) {
  constexpr unsigned char first_printable = 0x20;
  constexpr unsigned char del = 0x7F;
  constexpr unsigned char last_c1 = 0x9F;
  return byte < first_printable || (byte >= del && byte <= last_c1);
}

// The name as the board shows it: one stand-in for each byte a terminal could act on, so
// that a name from a drop file (or typed at the name prompt) can neither move another
// caller's cursor nor send his terminal commands. The stored record keeps its bytes.
std::string shown_name(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    if (terminal_may_act_on(static_cast<unsigned char>(c))) c = control_stand_in;
  }
  return shown;
}

// The board's text: the heading, then one line for each caller listed.
std::string board_text(const std::vector<PlayerRecord>& sorted) {
  std::string text = board_heading;
  for (const PlayerRecord& record : sorted) {
    const std::string name = shown_name(text_of(record.name));
    text.append(name_indent, ' ');
    text.append(name);
    text.append(score_column > name.size() ? score_column - name.size() : 0, ' ');
    text.append(std::to_string(record.score));
    text.push_back('\n');
  }
  return text;
}

// Writes OmPair.SCR anew in text mode (each line feed becomes CR LF); stops the program
// when it cannot be created.
void write_board_file(const std::string& text) {
  pc::files().remove(board_path);
  const auto created =
      pc::files().create(board_path, pc::Sharing::deny_none, pc::Translation::text);
  if (!created.ok()) {
    copy_text(player_file.error_text, "Error in opening the OmPair.SCR file.\n");
    fatal_file_error();
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  pc::files().write(created.value, {bytes, text.size()});
  pc::files().close(created.value);
}

}  // namespace

int compare_scores(const PlayerRecord& first, const PlayerRecord& second) {
  if (first.score > second.score) return -1;
  if (first.score < second.score) return 1;
  return 0;
}

void show_score_board() {
  write_board_file(board_text(read_board_records()));
  door_clear_screen();
  door_color(colour::white);
  // The word after S on the menu line is the display's option, as for every paged display.
  door_show_file(board_path);
  door_gotoxy(23, 1);
  door_press_enter();
}
