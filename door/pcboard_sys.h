// PCBOARD.SYS: the BBS's drop file as fixed fields at fixed byte offsets. It goes both ways:
// the door keeps the file open (read/write, sharing denied) for the whole call, keeps its
// first 160 bytes as `pcboard_image`, lets the sysop keys and the call clock change fields
// of the image, and writes the image back over the start of the file at door exit.
//
// Conversions: flag pair "-1" on, " 0" off (the lowest bit of the first byte); word 16-bit
// little-endian signed; text n bytes padded with blanks, the value ending at the first
// blank; HH:MM five characters as they stand.
//
// Both layouts, offsets 0-8:
//   0 flag pair  local display on     2 flag pair  printer on
//   4 flag pair  page bell on         6 flag pair  caller alarm on
//   8 byte       sysop's next-action flag: blank, N or X (kept in the image)
// The current layout (a colon at offset 114, the middle of the event time):
//   9 flag pair  error-correcting     11 byte  graphics Y, N or 7 (7 is no colour)
//  13 text 5     DTE speed            18 text 5   connection speed, or Local
//  23 word       user record          25 text 15  first name
//  54 word       minutes used today, stored negative
//  56 HH:MM      log-on time          61 word     minutes allowed
//  78 word       credit minutes (written back at exit)
//  84 25 bytes   full name (at most three words)
// 109 word       minutes left (rewritten during the call)
// 111 byte       node number, as a byte value
// 112 HH:MM      event time          117 flag pair  event active   119 flag pair  event slides
// 125 byte       port digit          128 byte       ANSI capable (lowest bit)
// The older layout:
//  10 text 4     connection speed: 300, 1200, 2400, 9600 or Loca (a local call)
//  14 25 bytes   full name            41 text 15  first name
//  56 flag pair  graphics (7 and zero are no colour)
//  70 word       user record
//  76 4 bytes    time limit in seconds, a Microsoft Binary Format single
//  84 HH:MM      log-on time         119 word     credit minutes (written back at exit)
// 125 byte       error-correcting (lowest bit)
//
// A short file (real ones are 128, 144 or 148 bytes): the image past the file's end is
// zero, a field the file does not hold whole keeps its default (no first name means no
// caller), and the write-back writes only as many bytes as the file held, so the file
// keeps its length. A file longer than 160 bytes keeps the rest as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/dos_files.h"

inline constexpr std::size_t pcboard_image_size = 160;

// Offsets in the image that the door changes during the call.
namespace pcboard_offset {
inline constexpr std::size_t display_on = 0;
inline constexpr std::size_t printer_on = 2;
inline constexpr std::size_t page_bell = 4;
inline constexpr std::size_t caller_alarm = 6;
inline constexpr std::size_t sysop_next = 8;
inline constexpr std::size_t credit_minutes = 78;       // current layout
inline constexpr std::size_t minutes_left = 109;        // current layout
inline constexpr std::size_t old_credit_minutes = 119;  // older layout
inline constexpr std::size_t layout_mark = 114;         // ':' in the current layout
}  // namespace pcboard_offset

// The first 160 bytes of PCBOARD.SYS, for the whole call (zero past the file's end, and
// all zero with a text drop file, where changes to it reach no file).
extern std::array<std::uint8_t, pcboard_image_size> pcboard_image;

// The open PCBOARD.SYS.
struct PcboardFile {
  pc::FileHandle handle = 0;
  std::uint16_t open = 0;        // the file is open, sharing denied, until door exit
  std::uint16_t file_bytes = 0;  // how much of the image the file holds (at most 160)
};
extern PcboardFile pcboard_file;
void pcboard_sys_reset();

// Stores a 16-bit value, low byte first, at a byte offset of the image.
void pcboard_store_word(std::size_t offset, std::int16_t value);
// Writes the image over the start of the file (as many bytes as the file held) and closes
// it. Nothing when no PCBOARD.SYS is open; a failing write is not reported.
void pcboard_write_back();
// The whole seconds of a Microsoft Binary Format single (4 bytes, low mantissa byte
// first, the exponent last), truncated toward zero and kept within 32 bits.
std::int32_t mbf_whole_seconds(std::span<const std::uint8_t, 4> bytes);
