/*
 * Converts between code page 437 bytes and Unicode code points, and encodes code points as UTF-8.
 * Going to Unicode indexes two constant tables; coming back searches a hash map filled from those
 * same tables, so an edit to a table changes both directions. Printable ASCII skips the tables
 * both ways. The map is built by the first lookup that needs it, so no set-up call is required.
 */
#include "platform/cp437.h"

#include <array>
#include <unordered_map>

namespace pc::cp437 {

namespace {

// 00h-1Fh as screen glyphs, then 80h-FFh; 20h-7Eh are ASCII and 7Fh is the house.
// Eight code points a row, as the code page is charted.
// clang-format off
constexpr auto low_glyphs = std::to_array<char32_t>({
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
});
// clang-format on
static_assert(low_glyphs.size() == 32);

constexpr auto high_glyphs = std::to_array<char32_t>({
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
});
static_assert(high_glyphs.size() == 128);

constexpr char32_t house = 0x2302;

// The lambda runs once, on the first call, and later calls hand back the same map. emplace keeps
// an existing key, so a look-alike added last cannot displace a real glyph.
const std::unordered_map<char32_t, std::uint8_t>& reverse_table() {
  static const auto table = [] {
    std::unordered_map<char32_t, std::uint8_t> map;
    // Starts at 1 because entry 0 is a space, which must come back as 20h and not as 00h.
    for (std::size_t i = 1; i < low_glyphs.size(); ++i) {
      map.emplace(low_glyphs[i], static_cast<std::uint8_t>(i));
    }
    for (std::size_t i = 0; i < high_glyphs.size(); ++i) {
      map.emplace(high_glyphs[i], static_cast<std::uint8_t>(0x80 + i));
    }
    map.emplace(house, std::uint8_t{0x7F});
    // Look-alikes a terminal user may type for the PC's ambiguous glyphs.
    map.emplace(char32_t{0x03B2}, std::uint8_t{0xE1});  // beta drawn as E1h
    // Like its neighbours this alias works one way: 2208h becomes EEh, but to_unicode gives 03B5h
    // for EEh.
    map.emplace(char32_t{0x2208}, std::uint8_t{0xEE});  // element-of drawn as EEh
    map.emplace(char32_t{0x2205}, std::uint8_t{0xED});  // empty set drawn as EDh
    return map;
  }();
  return table;
}

}  // namespace

char32_t to_unicode(std::uint8_t byte) {
  if (byte < 0x20) return low_glyphs[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return house;
  // The byte is 80h or more here, so the index runs from 0 to 127: E1h gives entry 61h, 00DFh.
  return high_glyphs[static_cast<std::size_t>(byte - 0x80)];
}

std::optional<std::uint8_t> from_unicode(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<std::uint8_t>(code_point);
  // DEL is refused although byte 7Fh exists, since that byte's glyph is the house, reached through
  // 2302h.
  if (code_point < 0x20 || code_point == 0x7F) return std::nullopt;
  const auto& table = reverse_table();
  if (const auto it = table.find(code_point); it != table.end()) return it->second;
  return std::nullopt;
}

// The lead byte's top bits tell the length and each later byte carries six bits under 80h: 263Ah
// becomes E2h 98h BAh.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace pc::cp437
