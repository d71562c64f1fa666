#include "game/config.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "door/text.h"
#include "game/font.h"
#include "game/game_state.h"
#include "game/random.h"
#include "platform/pc.h"
#include "term/output.h"

GameData game_data;
void game_data_reset() { game_data = GameData{}; }

namespace {

constexpr const char* config_name = "OmPair.CNF";
constexpr const char* items_name = "OmPair.ITM";
constexpr const char* words_name = "OmPair.WRD";
constexpr const char* config_error = "Cannot open OmPair.CNF file";
constexpr const char* items_error = "Cannot open OmPair.ITM file";
constexpr const char* words_error = "Cannot open OmPair.WRD file";

constexpr std::size_t config_line_limit = 79;
constexpr std::size_t word_line_limit = 79;
constexpr std::size_t item_limit = 10;
constexpr std::size_t item_lines = 10;
constexpr std::size_t wildcard_slot = 10;
constexpr const char* wildcard = "WILDCARD";
static_assert(sizeof game_data.item_list / sizeof game_data.item_list[0] == wildcard_slot + 1);
static_assert(sizeof game_data.item_list[0] > item_limit);
static_assert(sizeof game_data.puzzle_word > word_line_limit);

// The chosen line k = r x N / 32768 for a random r of 0 to 32767; N, the count of words,
// is kept to what a 16-bit signed number holds, so that r x N fits 32 bits.
constexpr std::int32_t random_range = 32768;
constexpr std::int32_t most_words = 32767;
static_assert(std::int64_t{random_range - 1} * most_words <= INT32_MAX);

constexpr std::uint8_t line_feed = 0x0A;
constexpr std::uint8_t end_of_text = 0x1A;  // Ctrl-Z: DOS text files end at the first one
constexpr char blank = ' ';
constexpr char tab = '\t';

// A data file beside the program, opened by name for reading in text mode (CR LF reads as
// LF; reading denies nothing to other nodes) and closed when it goes out of scope.
class TextFile {
 public:
  explicit TextFile(const char* name) {
    const auto opened =
        pc::files().open(name, pc::Access::read, pc::Sharing::deny_none, pc::Translation::text);
    if (opened.ok()) {
      handle_ = opened.value;
      open_ = true;
    }
  }
  ~TextFile() {
    if (open_) pc::files().close(handle_);
  }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool is_open() const { return open_; }

  // Reads the next line, up to its line feed or the end of the text, and stores its first
  // line.size() - 1 characters, terminated; the rest of a longer line is passed over, so
  // that it never reads as a line of its own. Returns the line's whole length without its
  // line break, or nothing at the end of the text. A last line without a line break is a
  // line.
  std::optional<std::size_t> read_line(std::span<char> line) {
    std::size_t length = 0;
    bool any = false;
    std::uint8_t byte = 0;
    while (next_byte(byte)) {
      any = true;
      if (byte == line_feed) break;
      if (length + 1 < line.size()) line[length] = static_cast<char>(byte);
      ++length;
    }
    if (!any) return std::nullopt;
    line[length + 1 < line.size() ? length : line.size() - 1] = '\0';
    return length;
  }

 private:
  // The next byte of the text; false at its end (the end of the file, a read error or a
  // Ctrl-Z).
  bool next_byte(std::uint8_t& byte) {
    if (used_ == filled_) {
      if (ended_) return false;
      const auto got = pc::files().read(handle_, buffer_);
      if (!got.ok() || got.value == 0) {
        ended_ = true;
        return false;
      }
      used_ = 0;
      filled_ = got.value;
    }
    byte = buffer_[used_++];
    if (byte == end_of_text) {
      ended_ = true;
      used_ = filled_;
      return false;
    }
    return true;
  }

  pc::FileHandle handle_ = 0;
  bool open_ = false;
  bool ended_ = false;
  std::array<std::uint8_t, 128> buffer_{};
  std::size_t used_ = 0;
  std::size_t filled_ = 0;
};

// A decimal number as the games-per-day line holds it: leading blanks and a sign allowed,
// the first other character ends it, no digits gives 0. A number beyond what 16 bits hold
// stands for the nearest one they do: 40000 or 99999, a sysop's "no limit", allows 32767
// games, and -99999 is -32768, which allows none, as every number below 1 does.
std::int16_t games_from(std::string_view line) {
  constexpr std::int32_t most = INT16_MAX;
  constexpr std::int32_t least = INT16_MIN;
  std::size_t i = 0;
  while (i < line.size() && (line[i] == blank || line[i] == tab)) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
  std::int32_t value = 0;  // stops growing past 32768, so any run of digits fits
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    if (value <= -least) value = value * 10 + (line[i] - '0');
  }
  if (negative) value = -value;
  return static_cast<std::int16_t>(value < least ? least : value > most ? most : value);
}

// The word a line of OmPair.WRD holds, without the blanks around it, or nothing when the
// line cannot be played: longer than 79 characters, empty, a character other than A to Z
// or a to z, or a banner wider than 79 columns.
std::optional<std::string_view> playable_word(const char* line, std::size_t length) {
  if (length > word_line_limit) return std::nullopt;
  std::string_view word(line, length);
  while (!word.empty() && (word.front() == blank || word.front() == tab)) word.remove_prefix(1);
  while (!word.empty() && (word.back() == blank || word.back() == tab)) word.remove_suffix(1);
  if (!word_fits_banner(word)) return std::nullopt;
  return word;
}

}  // namespace

// Reads the games a caller may start in a day from the third line of OmPair.CNF; without
// the file the count stays 0.
void load_config() {
  TextFile file(config_name);
  if (!file.is_open()) {
    door_ansi_puts(config_error);
    return;
  }
  std::array<char, config_line_limit + 1> line{};
  file.read_line(line);  // reserved
  file.read_line(line);  // reserved
  // A file of fewer than three lines has no digits on its third.
  game_state.games_per_day = file.read_line(line) ? games_from(line.data()) : 0;
}

// Reads the ten items from the first ten lines of OmPair.ITM (at most 10 characters of
// each, the rest of a longer line dropped; missing lines leave their slots empty) and puts
// WILDCARD in slot 10. Without the file every slot stays empty.
void load_items() {
  {
    TextFile file(items_name);
    if (!file.is_open()) {
      door_ansi_puts(items_error);
      return;
    }
    for (std::size_t slot = 0; slot < item_lines; ++slot) {
      std::array<char, item_limit + 1> line{};
      if (!file.read_line(line)) break;
      copy_text(game_data.item_list[slot], line.data());
    }
  }
  copy_text(game_data.item_list[wildcard_slot], wildcard);
}

// Chooses the game's word from OmPair.WRD: the playable words are counted (N), then word k
// = r x N / 32768 for the next random number r after a fresh seed (the moment's timer
// count, tick count and second, mixed), with k = 0 standing for the last word, which the
// count leaves in hand; every word has the same chance in every game. Lines that cannot
// be played are passed over as if they were not there. When the file cannot be opened, or
// holds no playable word, the previous word stays.
void pick_puzzle_word() {
  std::array<char, word_line_limit + 1> line{};
  char chosen[sizeof game_data.puzzle_word] = "";
  std::int32_t count = 0;
  {
    TextFile file(words_name);
    if (!file.is_open()) {
      door_ansi_puts(words_error);
      return;
    }
    while (count < most_words) {
      const std::optional<std::size_t> length = file.read_line(line);
      if (!length) break;
      if (const auto word = playable_word(line.data(), *length)) {
        ++count;
        copy_text(chosen, *word);
      }
    }
  }
  if (count == 0) {
    door_ansi_puts(words_error);
    return;
  }
  game_srand_fresh();
  const std::int32_t k = game_rand() * count / random_range;
  {
    TextFile file(words_name);
    if (!file.is_open()) {
      door_ansi_puts(words_error);
      return;
    }
    // Should the file have shrunk since the count, the last word read here stands.
    for (std::int32_t taken = 0; taken < k;) {
      const std::optional<std::size_t> length = file.read_line(line);
      if (!length) break;
      if (const auto word = playable_word(line.data(), *length)) {
        ++taken;
        copy_text(chosen, *word);
      }
    }
  }
  copy_text(game_data.puzzle_word, chosen);
}
