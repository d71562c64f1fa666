#include "host/key_decoder.h"

#include <algorithm>

#include "platform/cp437.h"

namespace host {

namespace {

namespace byte {
inline constexpr std::uint8_t nul = 0x00;
inline constexpr std::uint8_t bs = 0x08;
inline constexpr std::uint8_t tab = 0x09;
inline constexpr std::uint8_t lf = 0x0A;
inline constexpr std::uint8_t cr = 0x0D;
inline constexpr std::uint8_t esc = 0x1B;
inline constexpr std::uint8_t del = 0x7F;
inline constexpr std::uint8_t csi_introducer = '[';  // ESC [
inline constexpr std::uint8_t ss3_introducer = 'O';  // ESC O
}  // namespace byte

// Byte classes of a control sequence (ECMA-48 5.4): parameters, intermediates, final.
bool is_parameter(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool is_intermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool is_final(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
// rxvt ends modified editing and function keys with '$' (Shift), '^' (Ctrl) and '@'
// (Ctrl+Shift); '$' is an intermediate byte in ECMA-48 and is taken as a final here.
bool ends_sequence(std::uint8_t b) { return is_final(b) || b == '$'; }

inline constexpr std::uint16_t esc_key = 0x011B;
inline constexpr std::uint16_t shift_tab_key = 0x0F00;
inline constexpr std::uint16_t alt_enter_key = 0x1C00;
inline constexpr std::uint16_t alt_backspace_key = 0x0E00;
inline constexpr std::uint16_t alt_tab_key = 0xA500;
inline constexpr std::uint16_t alt_space_key = 0x3920;

// A BIOS key code: the scan code in AH, the character in AL.
std::uint16_t key_code(std::uint8_t scan, std::uint8_t character) {
  return static_cast<std::uint16_t>(scan << 8 | character);
}

// The scan code of each printable ASCII character's key on the US keyboard.
struct ScanOf {
  char character;
  std::uint8_t scan;
};
constexpr auto us_keys = std::to_array<ScanOf>({
    {' ', 0x39}, {'1', 0x02},  {'!', 0x02}, {'2', 0x03}, {'@', 0x03}, {'3', 0x04},  {'#', 0x04},
    {'4', 0x05}, {'$', 0x05},  {'5', 0x06}, {'%', 0x06}, {'6', 0x07}, {'^', 0x07},  {'7', 0x08},
    {'&', 0x08}, {'8', 0x09},  {'*', 0x09}, {'9', 0x0A}, {'(', 0x0A}, {'0', 0x0B},  {')', 0x0B},
    {'-', 0x0C}, {'_', 0x0C},  {'=', 0x0D}, {'+', 0x0D}, {'q', 0x10}, {'w', 0x11},  {'e', 0x12},
    {'r', 0x13}, {'t', 0x14},  {'y', 0x15}, {'u', 0x16}, {'i', 0x17}, {'o', 0x18},  {'p', 0x19},
    {'[', 0x1A}, {'{', 0x1A},  {']', 0x1B}, {'}', 0x1B}, {'a', 0x1E}, {'s', 0x1F},  {'d', 0x20},
    {'f', 0x21}, {'g', 0x22},  {'h', 0x23}, {'j', 0x24}, {'k', 0x25}, {'l', 0x26},  {';', 0x27},
    {':', 0x27}, {'\'', 0x28}, {'"', 0x28}, {'`', 0x29}, {'~', 0x29}, {'\\', 0x2B}, {'|', 0x2B},
    {'z', 0x2C}, {'x', 0x2D},  {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30}, {'n', 0x31},  {'m', 0x32},
    {',', 0x33}, {'<', 0x33},  {'.', 0x34}, {'>', 0x34}, {'/', 0x35}, {'?', 0x35},  {'Q', 0x10},
    {'W', 0x11}, {'E', 0x12},  {'R', 0x13}, {'T', 0x14}, {'Y', 0x15}, {'U', 0x16},  {'I', 0x17},
    {'O', 0x18}, {'P', 0x19},  {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20}, {'F', 0x21},  {'G', 0x22},
    {'H', 0x23}, {'J', 0x24},  {'K', 0x25}, {'L', 0x26}, {'Z', 0x2C}, {'X', 0x2D},  {'C', 0x2E},
    {'V', 0x2F}, {'B', 0x30},  {'N', 0x31}, {'M', 0x32},
});
static_assert(us_keys.size() == 0x7F - 0x20, "every printable ASCII character has a key");

// Scan codes by ASCII character; 0 where the character has no key of its own.
constexpr std::array<std::uint8_t, 128> scan_codes = [] {
  std::array<std::uint8_t, 128> table{};
  for (const auto& key : us_keys) table[static_cast<std::size_t>(key.character)] = key.scan;
  return table;
}();

// The key code of each 7-bit byte typed on its own; 0 for ESC, which starts sequences.
constexpr std::array<std::uint16_t, 128> ascii_keys = [] {
  std::array<std::uint16_t, 128> table{};
  for (std::size_t c = 0x20; c < 0x7F; ++c) {
    table[c] = static_cast<std::uint16_t>(unsigned{scan_codes[c]} << 8 | c);
  }
  // Ctrl-letter: the letter's scan code with the character letter - 40h.
  for (std::size_t c = 0x01; c <= 0x1A; ++c) {
    table[c] = static_cast<std::uint16_t>(unsigned{scan_codes['a' + c - 1]} << 8 | c);
  }
  table[byte::nul] = 0x0300;  // Ctrl-2 (Ctrl-@)
  table[byte::bs] = 0x0E08;   // Backspace (a terminal's Ctrl-H is the same byte)
  table[byte::tab] = 0x0F09;
  table[byte::lf] = 0x1C0A;  // Ctrl-Enter
  table[byte::cr] = 0x1C0D;  // Enter
  table[byte::esc] = 0;
  table[0x1C] = 0x2B1C;       // Ctrl-backslash
  table[0x1D] = 0x1B1D;       // Ctrl-]
  table[0x1E] = 0x071E;       // Ctrl-6 (Ctrl-^)
  table[0x1F] = 0x0C1F;       // Ctrl-minus (Ctrl-_)
  table[byte::del] = 0x0E08;  // Backspace as xterm sends it (kbs=^?)
  return table;
}();
static_assert(ascii_keys['a'] == 0x1E61 && ascii_keys[0x03] == 0x2E03 &&
              ascii_keys[0x0B] == 0x250B);

// Alt with the key that sends `b`: AL 00h and the key's scan code; the top row's Alt codes
// are 78h-83h (Alt-1 ... Alt-=), as the BIOS makes them.
std::optional<std::uint16_t> alt_key(std::uint8_t b) {
  switch (b) {
    case byte::cr:
      return alt_enter_key;
    case byte::bs:
    case byte::del:
      return alt_backspace_key;
    case byte::tab:
      return alt_tab_key;
    case ' ':
      return alt_space_key;
    default:
      break;
  }
  if (b <= ' ' || b >= byte::del) return std::nullopt;
  const std::uint8_t scan = scan_codes[b];
  if (scan == 0) return std::nullopt;
  constexpr std::uint8_t top_row_first = 0x02, top_row_last = 0x0D, top_row_alt = 0x76;
  if (scan >= top_row_first && scan <= top_row_last) {
    return key_code(static_cast<std::uint8_t>(scan + top_row_alt), 0);
  }
  return key_code(scan, 0);
}

// The keys that terminals send as sequences, with their four PC forms.
// clang-format off
enum class Named : std::uint8_t {
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  up, down, right, left, home, end, page_up, page_down, insert, del,
};
// clang-format on
struct KeyForms {
  std::uint16_t plain, shift, ctrl, alt;
};
constexpr auto named_keys = std::to_array<KeyForms>({
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // Del
});
static_assert(named_keys.size() == static_cast<std::size_t>(Named::del) + 1);

// xterm's modifier parameter: 1 + (Shift 1 | Alt 2 | Ctrl 4 | Meta 8).
namespace modifier {
inline constexpr int none = 1;
inline constexpr int shift = 2;
inline constexpr int ctrl = 5;
inline constexpr int ctrl_shift = 6;
inline constexpr int most = 16;
inline constexpr int shift_bit = 1, alt_bit = 2, ctrl_bit = 4, meta_bit = 8;
}  // namespace modifier

// The PC code of `key` pressed with xterm modifier `mod`; nothing for a modifier out of range.
std::optional<std::uint16_t> named_key(Named key, int mod) {
  if (mod < modifier::none || mod > modifier::most) return std::nullopt;
  const int bits = mod - 1;
  const KeyForms& forms = named_keys[static_cast<std::size_t>(key)];
  if (bits & (modifier::alt_bit | modifier::meta_bit)) return forms.alt;
  if (bits & modifier::ctrl_bit) return forms.ctrl;
  if (bits & modifier::shift_bit) return forms.shift;
  return forms.plain;
}

// ESC [ n ~ : the VT220 editing and function keys (xterm, Linux console, screen/tmux; rxvt
// sends 7 and 8 for Home and End, and 11-14 for F1-F4).
struct TildeKey {
  int number;
  Named key;
};
constexpr auto tilde_keys = std::to_array<TildeKey>({
    {1, Named::home},    {2, Named::insert},    {3, Named::del},  {4, Named::end},
    {5, Named::page_up}, {6, Named::page_down}, {7, Named::home}, {8, Named::end},
    {11, Named::f1},     {12, Named::f2},       {13, Named::f3},  {14, Named::f4},
    {15, Named::f5},     {17, Named::f6},       {18, Named::f7},  {19, Named::f8},
    {20, Named::f9},     {21, Named::f10},      {23, Named::f11}, {24, Named::f12},
});
static_assert(tilde_keys.size() == 20);

// ESC [ x and ESC O x with a letter final: the cursor keys, Home/End and F1-F4.
struct LetterKey {
  char final;
  Named key;
};
constexpr auto letter_keys = std::to_array<LetterKey>({
    {'A', Named::up},
    {'B', Named::down},
    {'C', Named::right},
    {'D', Named::left},
    {'H', Named::home},
    {'F', Named::end},
    {'P', Named::f1},
    {'Q', Named::f2},
    {'R', Named::f3},
    {'S', Named::f4},
});
static_assert(letter_keys.size() == 10);

// rxvt's lower-case cursor finals: Shift with ESC [, Ctrl with ESC O.
constexpr auto rxvt_arrows = std::to_array<LetterKey>({
    {'a', Named::up},
    {'b', Named::down},
    {'c', Named::right},
    {'d', Named::left},
});
static_assert(rxvt_arrows.size() == 4);

// ESC O x from the numeric keypad in application mode: the characters, as the keypad's
// keys make them with Num Lock on.
struct KeypadKey {
  char final;
  std::uint16_t code;
};
constexpr auto keypad_keys = std::to_array<KeypadKey>({
    {'M', 0x1C0D},
    {'j', 0x372A},
    {'k', 0x4E2B},
    {'l', 0x332C},
    {'m', 0x4A2D},
    {'n', 0x532E},
    {'o', 0x352F},
    {'p', 0x5230},
    {'q', 0x4F31},
    {'r', 0x5032},
    {'s', 0x5133},
    {'t', 0x4B34},
    {'u', 0x4C35},
    {'v', 0x4D36},
    {'w', 0x4737},
    {'x', 0x4838},
    {'y', 0x4939},
    {'X', 0x0D3D},
});
static_assert(keypad_keys.size() == 18);

// The entry of `table` for final byte `final`; null when it has none.
template <class Table>
auto find_final(const Table& table, std::uint8_t final) -> decltype(&table[0]) {
  const auto it = std::find_if(table.begin(), table.end(),
                               [&](const auto& entry) { return entry.final == final; });
  return it == table.end() ? nullptr : &*it;
}

// Numeric parameters of a sequence: up to four, separated by ';'; an empty one is absent.
struct Parameters {
  static constexpr int absent = -1;
  static constexpr int largest = 999;
  std::array<int, 4> values{absent, absent, absent, absent};
  std::size_t count = 0;
  int at(std::size_t i, int fallback) const {
    return i < count && values[i] != absent ? values[i] : fallback;
  }
};

// Parses the parameter bytes; nothing when they hold anything but digits and ';'.
std::optional<Parameters> parse_parameters(std::span<const std::uint8_t> bytes) {
  Parameters p;
  if (bytes.empty()) return p;
  p.count = 1;
  for (const std::uint8_t b : bytes) {
    if (b == ';') {
      if (p.count == p.values.size()) return std::nullopt;
      ++p.count;
    } else if (b >= '0' && b <= '9') {
      int& value = p.values[p.count - 1];
      value = (value == Parameters::absent ? 0 : value * 10) + (b - '0');
      if (value > Parameters::largest) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return p;
}

// The key of ESC [ <params> <final>; nothing for a sequence we do not know.
std::optional<std::uint16_t> csi_key(const Parameters& p, std::uint8_t final) {
  auto tilde = [&](int mod) -> std::optional<std::uint16_t> {
    const int number = p.at(0, Parameters::absent);
    for (const auto& entry : tilde_keys) {
      if (entry.number == number) return named_key(entry.key, mod);
    }
    return std::nullopt;
  };
  switch (final) {
    case '~':
      return tilde(p.at(1, modifier::none));
    case '$':
      return p.count == 1 ? tilde(modifier::shift) : std::nullopt;
    case '^':
      return p.count == 1 ? tilde(modifier::ctrl) : std::nullopt;
    case '@':
      return p.count == 1 ? tilde(modifier::ctrl_shift) : std::nullopt;
    case 'Z':
      return p.count == 0 ? std::optional<std::uint16_t>{shift_tab_key} : std::nullopt;
    default:
      break;
  }
  if (const auto* entry = find_final(letter_keys, final)) {
    // ESC [ A, or ESC [ 1 ; m A with a modifier.
    if (p.count > 2 || p.at(0, 1) != 1) return std::nullopt;
    return named_key(entry->key, p.at(1, modifier::none));
  }
  if (const auto* entry = find_final(rxvt_arrows, final)) {
    return p.count == 0 ? named_key(entry->key, modifier::shift) : std::nullopt;
  }
  return std::nullopt;
}

// The key of ESC O <params> <final>; nothing for a sequence we do not know.
std::optional<std::uint16_t> ss3_key(const Parameters& p, std::uint8_t final) {
  if (const auto* entry = find_final(letter_keys, final)) {
    // ESC O P, or with a modifier as some terminals send it: ESC O 5 P, ESC O 1 ; 5 P.
    if (p.count > 2) return std::nullopt;
    return named_key(entry->key, p.count == 2 ? p.at(1, modifier::none) : p.at(0, modifier::none));
  }
  if (p.count != 0) return std::nullopt;
  if (const auto* entry = find_final(rxvt_arrows, final)) {
    return named_key(entry->key, modifier::ctrl);
  }
  if (const auto* entry = find_final(keypad_keys, final)) return entry->code;
  return std::nullopt;
}

// What the bytes at the front of the input make.
struct Match {
  enum class Status { complete, incomplete };
  Status status = Status::complete;
  std::size_t length = 0;            // bytes used (complete only)
  std::optional<std::uint16_t> key;  // none: the bytes are dropped
  bool skip_rest = false;            // an overlong sequence: drop up to its final byte
};

// `length` bytes make `key`, or make nothing and are dropped.
Match complete(std::size_t length, std::optional<std::uint16_t> key = std::nullopt) {
  return Match{Match::Status::complete, length, key, false};
}
// The bytes so far begin something that needs more.
Match incomplete() { return Match{Match::Status::incomplete, 0, std::nullopt, false}; }

// The Linux console's F1-F5: ESC [ [ A ... ESC [ [ E.
Match match_linux_function_key(std::span<const std::uint8_t> s) {
  if (s.size() < 4) return incomplete();
  const std::uint8_t final = s[3];
  if (final >= 'A' && final <= 'E') {
    return complete(4, named_key(static_cast<Named>(final - 'A'), modifier::none));
  }
  return is_final(final) ? complete(4) : complete(3);
}

// ESC [ ... or ESC O ...: parameters and intermediates up to a final byte. A byte that
// cannot be in a sequence ends it unfinished: what came before it is dropped and the
// byte is decoded on its own.
Match match_sequence(std::span<const std::uint8_t> s) {
  const bool csi = s[1] == byte::csi_introducer;
  constexpr std::size_t body = 2;
  if (csi && s.size() > body && s[body] == '[') return match_linux_function_key(s);
  for (std::size_t i = body; i < s.size(); ++i) {
    const std::uint8_t b = s[i];
    if (ends_sequence(b)) {
      const auto params = parse_parameters(s.subspan(body, i - body));
      if (!params) return complete(i + 1);
      return complete(i + 1, csi ? csi_key(*params, b) : ss3_key(*params, b));
    }
    if (!is_parameter(b) && !is_intermediate(b)) return complete(i);
  }
  if (s.size() >= KeyDecoder::max_sequence) {
    Match m = complete(s.size());
    m.skip_rest = true;
    return m;
  }
  return incomplete();
}

// ESC and what follows it: a sequence, an Alt key, or the Esc key itself.
Match match_escape(std::span<const std::uint8_t> s) {
  if (s.size() < 2) return incomplete();
  if (s[1] == byte::csi_introducer || s[1] == byte::ss3_introducer) return match_sequence(s);
  if (const auto alt = alt_key(s[1])) return complete(2, alt);
  // ESC before something that has no Alt form (another ESC, a control, UTF-8): the Esc key.
  return complete(1, esc_key);
}

// UTF-8 (RFC 3629): the code page 437 character of one encoded code point. Malformed
// input (a stray continuation byte, an overlong form, a surrogate) is dropped.
Match match_utf8(std::span<const std::uint8_t> s) {
  const std::uint8_t lead = s[0];
  std::size_t length = 0;
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07u;
  } else {
    return complete(1);
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return incomplete();
    std::uint8_t low = 0x80, high = 0xBF;
    if (i == 1) {
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    }
    if (s[i] < low || s[i] > high) return complete(i);
    code_point = code_point << 6 | (s[i] & 0x3Fu);
  }
  const auto character = pc::cp437::from_unicode(code_point);
  if (!character) return complete(length);
  return complete(length, key_code(0, *character));
}

// What the bytes at the front make: a sequence, a UTF-8 character, or one ASCII key.
Match match(std::span<const std::uint8_t> s) {
  const std::uint8_t b = s[0];
  if (b == byte::esc) return match_escape(s);
  if (b >= 0x80) return match_utf8(s);
  return complete(1, ascii_keys[b]);
}

// An unfinished sequence whose time is up: ESC alone is the Esc key, ESC [ and ESC O are
// Alt-[ and Alt-O; anything longer is dropped.
Match settle(std::span<const std::uint8_t> s) {
  if (s[0] == byte::esc && s.size() == 1) return complete(1, esc_key);
  if (s[0] == byte::esc && s.size() == 2) return complete(2, alt_key(s[1]));
  return complete(s.size());
}

}  // namespace

void KeyDecoder::feed(std::span<const std::uint8_t> bytes, pc::Nanoseconds now,
                      std::vector<std::uint16_t>& keys) {
  expire(now, keys);
  for (const std::uint8_t b : bytes) {
    if (skipping_) {
      // The rest of an overlong sequence, up to and including its final byte.
      if (is_parameter(b) || is_intermediate(b)) continue;
      skipping_ = false;
      if (ends_sequence(b)) continue;
    }
    pending_[held_++] = b;
    decode(false, keys);
  }
  if (held_ > 0) last_byte_ = now;
}

void KeyDecoder::expire(pc::Nanoseconds now, std::vector<std::uint16_t>& keys) {
  if (held_ > 0 && now - last_byte_ >= escape_timeout) decode(true, keys);
}

std::optional<pc::Nanoseconds> KeyDecoder::deadline() const {
  if (held_ == 0) return std::nullopt;
  return last_byte_ + escape_timeout;
}

void KeyDecoder::decode(bool timed_out, std::vector<std::uint16_t>& keys) {
  std::size_t start = 0;
  while (start < held_) {
    const std::span<const std::uint8_t> rest(pending_.data() + start, held_ - start);
    Match m = match(rest);
    if (m.status == Match::Status::incomplete) {
      if (!timed_out) break;
      m = settle(rest);
    }
    if (m.key && *m.key != 0) keys.push_back(*m.key);
    if (m.skip_rest) skipping_ = true;
    start += m.length;
  }
  std::copy(pending_.begin() + static_cast<std::ptrdiff_t>(start),
            pending_.begin() + static_cast<std::ptrdiff_t>(held_), pending_.begin());
  held_ -= start;
}

}  // namespace host
