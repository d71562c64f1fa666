// DoorInfo: the one record of the current call, filled by the drop-file readers at start-up
// and read by every subsystem. Texts hold up to the given number of characters and a
// terminating zero; flags are 16-bit words holding 0 or 1; minutes are 16-bit signed.
#pragma once

#include <cstdint>

enum class DropFileKind : std::uint8_t {
  pcboard,      // PCBOARD.SYS, current layout
  pcboard_old,  // PCBOARD.SYS, older layout
  callinfo,     // CALLINFO.BBS
  dorinfo,      // DORINFOn.DEF
  door_sys,     // DOOR.SYS
  generic,      // GENERIC.SYS
  door32,       // DOOR32.SYS
};

// Whether the drop file is one of the five text formats (not PCBOARD.SYS).
constexpr bool is_text_drop_file(DropFileKind kind) {
  return kind != DropFileKind::pcboard && kind != DropFileKind::pcboard_old;
}

// Why a call ends; door exit shows each reason's closing message.
namespace exit_reason_code {
inline constexpr std::uint8_t normal = 0;
inline constexpr std::uint8_t carrier_lost = 1;
inline constexpr std::uint8_t inactivity = 2;
inline constexpr std::uint8_t sysop = 3;
inline constexpr std::uint8_t time_used_up = 4;
}  // namespace exit_reason_code

struct DoorInfo {
  char user_name[26] = "";
  char first_name[16] = "";
  char city[25] = "";
  char security_level[6] = "";
  std::int16_t user_record = 0;
  char connect_speed[6] = "";
  char dte_speed[6] = "";
  std::int16_t port_number = 0;
  std::uint16_t local_mode = 0;
  std::uint16_t graphics = 0;
  std::int16_t minutes_left = 0;
  std::int16_t time_allowed = 0;
  std::int16_t minutes_used_before = 0;
  std::int16_t credit_minutes = 0;
  char logon_time[6] = "";
  char event_time[6] = "";
  std::uint16_t event_active = 0;
  std::uint16_t event_slides = 0;
  char node[4] = "  ";
  std::uint8_t page_length = 23;
  std::uint16_t error_corrected = 0;
  std::uint16_t display_on = 0;
  std::uint16_t printer_on = 0;
  std::uint16_t page_bell = 0;
  std::uint16_t caller_alarm = 0;
  DropFileKind drop_kind = DropFileKind::generic;
  char call_date[9] = "";
  char start_time[9] = "";
  std::uint8_t exit_reason = exit_reason_code::normal;
  std::uint16_t exit_requested = 0;

  // Door settings the application makes before door_open.
  std::uint16_t offhook_on_carrier_loss = 0;
  std::int16_t exit_colour = 7;
};

// The record of this call: there is exactly one, for the whole run.
extern DoorInfo door_info;
