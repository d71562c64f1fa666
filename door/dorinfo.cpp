// DORINFOn.DEF: 13 lines, of which the first 12 are read. Each name is two lines (first,
// last) read as one, joined by a blank. The node is not in the file: door start-up takes it
// from the n of the file's name.
#include <array>

#include "door/text_drop_file.h"

namespace {

using K = LineStepKind;
using F = DoorField;

constexpr auto dorinfo_lines = std::to_array<LineStep>({
    {K::text, 63, F::none},                        // 1 BBS name
    {K::joined_text, 25, F::none},                 // 2, 3 sysop's first and last name
    {K::port_then_speed, 0, F::port_number},       // 4 COMn, 5 speed (2400 BAUD,N,8,1)
    {K::skip},                                     // 6 network type
    {K::text_and_stay, 15, F::first_name},         // 7 caller's first name
    {K::joined_text, 25, F::user_name},            // 7, 8 caller's first and last name
    {K::text, 24, F::city},                        // 9 city
    {K::number, 5, F::graphics, LineRule::bit_1},  // 10 graphics mode: 2 or 3 is colour
    {K::text, 5, F::security_level},               // 11 security level
    {K::number, 5, F::minutes_left},               // 12 minutes left
});
static_assert(dorinfo_lines.size() == 10, "DORINFOn.DEF: 12 lines in 10 steps");
static_assert(well_formed(dorinfo_lines));

}  // namespace

// The DORINFOn.DEF line table.
std::span<const LineStep> dorinfo_steps() { return dorinfo_lines; }
