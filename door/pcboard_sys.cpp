#include "door/pcboard_sys.h"

#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "door/door_info.h"
#include "door/door_open.h"
#include "door/text.h"
#include "platform/pc.h"
#include "term/terminal.h"

std::array<std::uint8_t, pcboard_image_size> pcboard_image{};
PcboardFile pcboard_file;

// Forgets the image and the file (a test's fresh door; the DOS files go with the machine).
void pcboard_sys_reset() {
  pcboard_image.fill(0);
  pcboard_file = PcboardFile{};
}

namespace {

using Bytes = const std::uint8_t*;

constexpr std::uint8_t blank = ' ';
constexpr std::uint8_t layout_colon = ':';
constexpr std::uint8_t no_colour_character = '7';  // graphics "7": a 7-bit line, no colour
constexpr std::uint8_t no_colour_byte = 0x07;      // the same written as a byte value
constexpr std::uint8_t lowest_bit = 0x01;

constexpr std::size_t caller_first = 9;  // bytes 9-28 all blank: the file holds no caller
constexpr std::size_t caller_end = 29;
constexpr std::size_t first_name_offset = 25;
constexpr std::size_t old_first_name_offset = 41;
constexpr std::size_t first_name_size = 15;
constexpr std::size_t full_name_size = 25;
constexpr std::size_t full_name_words = 3;
constexpr std::size_t speed_size = 5;
constexpr std::size_t old_speed_size = 4;
constexpr std::size_t clock_size = 5;  // HH:MM
constexpr int seconds_per_minute = 60;

constexpr std::string_view old_local_speed = "Loca";  // the older layout's 4-byte Local
constexpr std::string_view local_speed = "Local";

// Microsoft Binary Format single: byte 3 the exponent biased by 128 (0 is the value 0),
// bit 7 of byte 2 the sign, the rest of bytes 2, 1, 0 the mantissa below an implied 1.
constexpr int mbf_exponent_bias = 128;
constexpr int mbf_mantissa_bits = 24;
constexpr std::uint8_t mbf_sign_bit = 0x80;
constexpr std::uint8_t mbf_implied_one = 0x80;
constexpr std::uint8_t mbf_high_mantissa = 0x7F;

// A flag pair: "-1" on, " 0" off; the lowest bit of its first byte.
std::uint16_t flag_pair(Bytes bytes) { return static_cast<std::uint16_t>(bytes[0] & lowest_bit); }

// A 16-bit little-endian signed word.
std::int16_t word_at(Bytes bytes) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
}

// A blank-padded text field: its bytes up to the first blank, at most `size`.
std::string_view text_at(Bytes bytes, std::size_t size) {
  std::size_t length = 0;
  while (length < size && bytes[length] != blank) ++length;
  return {reinterpret_cast<const char*>(bytes), length};
}

// Five characters of HH:MM, as they stand.
std::string_view clock_at(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes), clock_size};
}

// The full name by the three-word rule: the first word; then, for each of the second and
// third, a blank and the word when any bytes of the field follow the blank that ended the
// one before. A word ends at a blank or the field's end and may be empty; a fourth is
// dropped. So "JOHN DOE" padded keeps one trailing blank and a one-word name two.
std::string three_word_name(Bytes bytes) {
  std::string name;
  std::size_t at = 0;
  for (std::size_t word = 0; word < full_name_words; ++word) {
    if (word > 0) {
      if (at >= full_name_size) break;  // the word before ended the field
      ++at;                             // past the blank that ended it
      if (at >= full_name_size) break;  // nothing follows that blank
      name += ' ';
    }
    while (at < full_name_size && bytes[at] != blank) name += static_cast<char>(bytes[at++]);
  }
  return name;
}

// Sets graphics; colour also switches the terminal's ANSI mode on (never off).
void set_graphics(std::uint16_t on) {
  door_info.graphics = on;
  if (on != 0) term.ansi_mode = 1;
}

// A value kept within a 16-bit signed minutes field.
std::int16_t clamp_minutes(std::int32_t minutes) {
  if (minutes > std::numeric_limits<std::int16_t>::max())
    return std::numeric_limits<std::int16_t>::max();
  if (minutes < std::numeric_limits<std::int16_t>::min())
    return std::numeric_limits<std::int16_t>::min();
  return static_cast<std::int16_t>(minutes);
}

// One field of a layout: where it stands, how long it is, and what reading it stores.
struct FieldRule {
  std::uint8_t offset;
  std::uint8_t size;
  void (*decode)(Bytes bytes);
};

constexpr auto common_fields = std::to_array<FieldRule>({
    {0, 2, [](Bytes b) { door_info.display_on = flag_pair(b); }},
    {2, 2, [](Bytes b) { door_info.printer_on = flag_pair(b); }},
    {4, 2, [](Bytes b) { door_info.page_bell = flag_pair(b); }},
    {6, 2, [](Bytes b) { door_info.caller_alarm = flag_pair(b); }},
    // 8: the sysop's next-action flag stays in the image.
});
static_assert(common_fields.size() == 4, "the four sysop toggles");

constexpr auto current_fields = std::to_array<FieldRule>({
    {9, 2, [](Bytes b) { door_info.error_corrected = flag_pair(b); }},
    {11, 1,
     [](Bytes b) {
       set_graphics(b[0] == no_colour_character ? 0
                                                : static_cast<std::uint16_t>(b[0] & lowest_bit));
     }},
    {13, 5, [](Bytes b) { copy_text(door_info.dte_speed, text_at(b, speed_size)); }},
    {18, 5, [](Bytes b) { copy_text(door_info.connect_speed, text_at(b, speed_size)); }},
    {23, 2, [](Bytes b) { door_info.user_record = word_at(b); }},
    {25, 15, [](Bytes b) { copy_text(door_info.first_name, text_at(b, first_name_size)); }},
    {54, 2,
     [](Bytes b) { door_info.minutes_used_before = clamp_minutes(-std::int32_t{word_at(b)}); }},
    {56, 5, [](Bytes b) { copy_text(door_info.logon_time, clock_at(b)); }},
    {61, 2, [](Bytes b) { door_info.time_allowed = word_at(b); }},
    {78, 2, [](Bytes b) { door_info.credit_minutes = word_at(b); }},
    {84, 25, [](Bytes b) { copy_text(door_info.user_name, three_word_name(b)); }},
    {109, 2, [](Bytes b) { door_info.minutes_left = word_at(b); }},
    {111, 1,
     [](Bytes b) {
       char node[4];
       std::snprintf(node, sizeof node, "%u", unsigned{b[0]});
       copy_text(door_info.node, node);
     }},
    {112, 5, [](Bytes b) { copy_text(door_info.event_time, clock_at(b)); }},
    {117, 2, [](Bytes b) { door_info.event_active = flag_pair(b); }},
    {119, 2, [](Bytes b) { door_info.event_slides = flag_pair(b); }},
    // The port digit; some BBSes write the number as a byte (01h), which counts the same.
    {125, 1,
     [](Bytes b) {
       const int digit = b[0] >= '0' && b[0] <= '9' ? b[0] - '0' : b[0] <= 9 ? b[0] : 0;
       door_info.port_number = static_cast<std::int16_t>(digit);
     }},
    {128, 1,
     [](Bytes b) {
       if ((b[0] & lowest_bit) != 0) term.ansi_mode = 1;
     }},
});
static_assert(current_fields.size() == 18, "the current layout's fields from offset 9");

constexpr auto old_fields = std::to_array<FieldRule>({
    // The speed also tells the port: L (a local call) is none, anything else the first.
    {10, 4,
     [](Bytes b) {
       const std::string_view speed = text_at(b, old_speed_size);
       copy_text(door_info.connect_speed, speed == old_local_speed ? local_speed : speed);
       door_info.port_number = speed.starts_with('L') ? 0 : 1;
     }},
    {14, 25, [](Bytes b) { copy_text(door_info.user_name, three_word_name(b)); }},
    {41, 15, [](Bytes b) { copy_text(door_info.first_name, text_at(b, first_name_size)); }},
    {56, 2,
     [](Bytes b) {
       const bool no_colour = b[0] == no_colour_character || b[0] == no_colour_byte;
       set_graphics(no_colour ? 0 : flag_pair(b));
     }},
    {70, 2, [](Bytes b) { door_info.user_record = word_at(b); }},
    {76, 4,
     [](Bytes b) {
       const std::span<const std::uint8_t, 4> limit(b, 4);
       door_info.time_allowed = clamp_minutes(mbf_whole_seconds(limit) / seconds_per_minute);
     }},
    {84, 5, [](Bytes b) { copy_text(door_info.logon_time, clock_at(b)); }},
    {119, 2, [](Bytes b) { door_info.credit_minutes = word_at(b); }},
    {125, 1,
     [](Bytes b) { door_info.error_corrected = static_cast<std::uint16_t>(b[0] & lowest_bit); }},
});
static_assert(old_fields.size() == 9, "the older layout's fields from offset 9");

// Decodes, in offset order, each field the file holds whole; the others keep their
// defaults, so nothing past the file's end is taken for a value.
void decode(std::span<const FieldRule> fields, std::size_t held) {
  for (const FieldRule& field : fields) {
    if (std::size_t{field.offset} + field.size <= held)
      field.decode(pcboard_image.data() + field.offset);
  }
}

// Whether the bytes 9-28 that the file holds are all blank (or it holds none of them).
bool holds_no_caller(std::size_t held) {
  for (std::size_t i = caller_first; i < caller_end && i < held; ++i) {
    if (pcboard_image[i] != blank) return false;
  }
  return true;
}

// Whether the file holds the first name whole and it does not begin with a blank.
bool has_first_name(std::size_t offset, std::size_t held) {
  return offset + first_name_size <= held && pcboard_image[offset] != blank;
}

// Closes the file again after a failed read and passes the code on.
int give_up(pc::FileHandle handle, int code) {
  pc::files().close(handle);
  pcboard_file = PcboardFile{};
  return code;
}

}  // namespace

// The whole seconds of an MBF single, toward zero; values past 32 bits are held at the
// largest.
std::int32_t mbf_whole_seconds(std::span<const std::uint8_t, 4> bytes) {
  const int exponent = bytes[3];
  if (exponent == 0) return 0;
  const std::uint32_t mantissa =
      static_cast<std::uint32_t>(mbf_implied_one | (bytes[2] & mbf_high_mantissa)) << 16 |
      static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[0];
  // value = mantissa x 2^(exponent - 152): the 24-bit mantissa is a whole number that far
  // above the binary point.
  const int shift = exponent - mbf_exponent_bias - mbf_mantissa_bits;
  constexpr std::uint32_t largest = std::numeric_limits<std::int32_t>::max();
  std::uint32_t whole = 0;
  if (shift <= -mbf_mantissa_bits) {
    whole = 0;
  } else if (shift < 0) {
    whole = mantissa >> -shift;
  } else if (shift < 32 - mbf_mantissa_bits) {
    whole = mantissa << shift;  // below 2^31
  } else {
    whole = largest;
  }
  const auto magnitude = static_cast<std::int32_t>(whole);
  return (bytes[2] & mbf_sign_bit) != 0 ? -magnitude : magnitude;
}

// Reads PCBOARD.SYS and keeps it open, sharing denied, with its image, until door exit.
int read_pcboard_sys(const char* path, int length) {
  if (length <= 0 || static_cast<std::size_t>(length) > pcboard_image_size)
    return open_result::no_memory;
  pcboard_sys_reset();

  pc::DosFiles& files = pc::files();
  const auto opened = files.open(path, pc::Access::read_write, pc::Sharing::deny_all);
  if (!opened.ok()) return open_result::cannot_open;
  const pc::FileHandle handle = opened.value;

  const auto wanted = static_cast<std::size_t>(length);
  std::size_t held = 0;
  while (held < wanted) {
    const auto got =
        files.read(handle, std::span<std::uint8_t>(pcboard_image.data() + held, wanted - held));
    if (!got.ok()) return give_up(handle, open_result::cannot_read);
    if (got.value == 0) break;
    held += got.value;
  }
  if (held == 0) return give_up(handle, open_result::cannot_read);
  // Back to the start, where door exit writes the image.
  if (!files.seek(handle, 0, pc::SeekOrigin::start).ok())
    return give_up(handle, open_result::cannot_read);
  pcboard_file = PcboardFile{handle, 1, static_cast<std::uint16_t>(held)};

  door_info.drop_kind = DropFileKind::pcboard;
  decode(common_fields, held);
  if (holds_no_caller(held)) return give_up(handle, open_result::cannot_read);

  const bool current = held > pcboard_offset::layout_mark &&
                       pcboard_image[pcboard_offset::layout_mark] == layout_colon;
  if (!current) door_info.drop_kind = DropFileKind::pcboard_old;
  decode(
      current ? std::span<const FieldRule>(current_fields) : std::span<const FieldRule>(old_fields),
      held);
  if (!has_first_name(current ? first_name_offset : old_first_name_offset, held)) {
    return give_up(handle, open_result::cannot_read);
  }
  return open_result::ok;
}

// Stores the word low byte first; offsets past the image are ignored.
void pcboard_store_word(std::size_t offset, std::int16_t value) {
  if (offset + 1 >= pcboard_image_size) return;
  const auto bits = static_cast<std::uint16_t>(value);
  pcboard_image[offset] = static_cast<std::uint8_t>(bits & 0xFF);
  pcboard_image[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

// Writes the image back over the file's own length and closes the file.
void pcboard_write_back() {
  if (pcboard_file.open == 0) return;
  pc::DosFiles& files = pc::files();
  // The reader left the position at the start; seeking again costs nothing and holds even
  // if something moved it.
  files.seek(pcboard_file.handle, 0, pc::SeekOrigin::start);
  files.write(pcboard_file.handle,
              std::span<const std::uint8_t>(pcboard_image.data(), pcboard_file.file_bytes));
  files.close(pcboard_file.handle);
  pcboard_file.open = 0;
}
