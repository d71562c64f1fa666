// CALLINFO.BBS: 38 lines. The connection speed is a code on line 2, overridden by a LOCAL
// on line 29; the port is line 30 (COMn, no speed after it).
#include <array>

#include "door/text_drop_file.h"

namespace {

using K = LineStepKind;
using F = DoorField;

constexpr auto callinfo_lines = std::to_array<LineStep>({
    {K::full_name, 25, F::user_name},                             // 1 caller's full name
    {K::first_chars, 1, F::connect_speed, LineRule::speed_code},  // 2 speed code 0-5
    {K::text, 24, F::city},                                       // 3 city
    {K::text, 5, F::security_level},                              // 4 security level
    {K::number, 5, F::minutes_left},                              // 5 minutes left
    {K::first_chars, 1, F::graphics, LineRule::first_minus_m},    // 6 COLOR or MONO
    {K::text, 12, F::none},                                       // 7 password
    {K::number, 5, F::user_record},                               // 8 user record number
    {K::number, 5, F::none},                                      // 9 times on
    {K::text, 5, F::none},                                        // 10 time of log-on
    {K::text, whole_line, F::none},                               // 11
    {K::text, whole_line, F::none},                               // 12
    {K::text, whole_line, F::none},                               // 13
    {K::text, whole_line, F::none},                               // 14
    {K::text, whole_line, F::none},                               // 15
    {K::text, whole_line, F::none},                               // 16
    {K::text, whole_line, F::none},                               // 17
    {K::text, whole_line, F::none},                               // 18
    {K::flag, 0, F::none},                                        // 19 a Y/N line
    {K::text, whole_line, F::none},                               // 20
    {K::text, whole_line, F::none},                               // 21
    {K::text, whole_line, F::none},                               // 22
    {K::number, 3, F::page_length},                               // 23 page length
    {K::text, whole_line, F::none},                               // 24
    {K::text, whole_line, F::none},                               // 25
    {K::text, whole_line, F::none},                               // 26
    {K::first_chars, 1, F::none},                                 // 27 one character
    {K::skip},                                                    // 28
    {K::first_chars, 1, F::connect_speed, LineRule::local_if_l},  // 29 LOCAL or REMOTE
    {K::port_only, 0, F::port_number},                            // 30 COMn
    {K::text, 8, F::none},                                        // 31
    {K::text, 5, F::dte_speed},                                   // 32 DTE (port) speed
    {K::first_chars, 1, F::none},                                 // 33
    {K::flag, 0, F::error_corrected},                             // 34 error-correcting Y/N
    {K::skip},                                                    // 35
    {K::skip},                                                    // 36
    {K::text, 2, F::node},                                        // 37 node number
    {K::text, 5, F::none},                                        // 38
});
static_assert(callinfo_lines.size() == 38, "CALLINFO.BBS has 38 lines");
static_assert(well_formed(callinfo_lines));

}  // namespace

// The CALLINFO.BBS line table.
std::span<const LineStep> callinfo_steps() { return callinfo_lines; }
