// DOOR.SYS: 52 lines, or the older form of its first 31. A file with exactly 31 line ends
// is the short form and ends there; any other count reads all 52 (lines a shorter file
// lacks keep their defaults).
#include <array>

#include "door/text_drop_file.h"

namespace {

using K = LineStepKind;
using F = DoorField;

constexpr std::uint8_t short_form_line_ends = 31;

constexpr auto door_sys_lines = std::to_array<LineStep>({
    {K::port_then_speed, 0, F::port_number},                     // 1 COMn:, 2 connection speed
    {K::first_chars, 1, F::none},                                // 3 data bits
    {K::text, 2, F::node},                                       // 4 node number
    {K::text, 5, F::dte_speed},                                  // 5 DTE (port) speed
    {K::flag, 0, F::display_on},                                 // 6 screen display Y/N
    {K::flag, 0, F::printer_on},                                 // 7 printer Y/N
    {K::flag, 0, F::page_bell},                                  // 8 page bell Y/N
    {K::flag, 0, F::caller_alarm},                               // 9 caller alarm Y/N
    {K::full_name, 25, F::user_name},                            // 10 caller's full name
    {K::text, 24, F::city},                                      // 11 city
    {K::text, 13, F::none},                                      // 12 home telephone
    {K::text, 13, F::none},                                      // 13 data telephone
    {K::text, 12, F::none},                                      // 14 password
    {K::text, 5, F::security_level},                             // 15 security level
    {K::number, 5, F::none},                                     // 16 times on
    {K::text, whole_line, F::none},                              // 17 last date on
    {K::text, 5, F::none},                                       // 18 seconds left
    {K::number, 5, F::minutes_left},                             // 19 minutes left
    {K::first_chars, 2, F::graphics, LineRule::second_minus_g},  // 20 GR, NG or 7E
    {K::number, 3, F::page_length},                              // 21 page length
    {K::flag, 0, F::none},                                       // 22 expert mode Y/N
    {K::text, whole_line, F::none},                              // 23 conferences
    {K::number, 3, F::none},                                     // 24 conference of entry
    {K::text, whole_line, F::none},                              // 25 expiration date
    {K::number, 5, F::user_record},                              // 26 user record number
    {K::text, 15, F::none},                                      // 27 default protocol
    {K::number, 5, F::none},                                     // 28 uploads
    {K::number, 5, F::none},                                     // 29 downloads
    {K::number, 5, F::none},                                     // 30 daily kilobytes
    {K::number, 5, F::none},                                     // 31 daily kilobyte limit
    {K::stop_at_line_ends, short_form_line_ends},                // the 31-line form ends here
    {K::text, 8, F::none},                                       // 32 birth date
    {K::text, 81, F::none},                                      // 33 main directory
    {K::text, 81, F::none},                                      // 34 general directory
    {K::text, 15, F::none},                                      // 35 sysop name
    {K::text, 15, F::none},                                      // 36 alias
    {K::text, 5, F::event_time},                                 // 37 event time
    {K::flag, 0, F::error_corrected},   // 38 error-correcting connection Y/N
    {K::flag, 0, F::ansi_mode},         // 39 ANSI supported Y/N
    {K::flag, 0, F::none},              // 40 record locking Y/N
    {K::text, 2, F::none},              // 41 default colour
    {K::number, 5, F::credit_minutes},  // 42 time credit in minutes
    {K::text, 8, F::none},              // 43 last new-files scan date
    {K::text, 5, F::none},              // 44 time of this call
    {K::text, 5, F::none},              // 45 time of last call
    {K::text, 5, F::none},              // 46 daily file limit
    {K::text, 4, F::none},              // 47 files today
    {K::text, 10, F::none},             // 48 upload kilobytes
    {K::text, 10, F::none},             // 49 download kilobytes
    {K::text, 30, F::none},             // 50 comment
    {K::text, 5, F::none},              // 51 doors opened
    {K::text, 5, F::none},              // 52 messages left
});
// 52 lines in 51 steps (the port step reads two), and the stop after line 31.
static_assert(door_sys_lines.size() == 52, "DOOR.SYS: 51 line steps and the short-form stop");
static_assert(well_formed(door_sys_lines));

}  // namespace

// The DOOR.SYS line table.
std::span<const LineStep> door_sys_steps() { return door_sys_lines; }
