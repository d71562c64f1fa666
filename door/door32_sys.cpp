// DOOR32.SYS: 11 lines, most written by the hosts that hand a door a connected socket. The
// first three say how the caller is connected; what the file cannot carry (the city, the
// page length, the sysop's toggles) keeps the defaults of the text formats. The file is
// checked before these steps run (platform/door32_comm.h): too few lines, a comm type
// other than 0, 1 or 2, or a remote call's handle that is no number is refused.
#include <array>

#include "door/text_drop_file.h"

namespace {

using K = LineStepKind;
using F = DoorField;

constexpr auto door32_sys_lines = std::to_array<LineStep>({
    {K::comm_then_speed, 0, F::port_number},            // 1 comm type, 2 handle, 3 speed
    {K::text, 63, F::none},                             // 4 BBS name
    {K::number, 5, F::user_record},                     // 5 user record number
    {K::full_name, 25, F::user_name},                   // 6 caller's real name
    {K::text, 25, F::none},                             // 7 caller's handle (alias)
    {K::text, 5, F::security_level},                    // 8 security level
    {K::number, 5, F::minutes_left},                    // 9 minutes left
    {K::number, 5, F::graphics, LineRule::at_least_1},  // 10 emulation: 1 or more is colour
    {K::text, 2, F::node},                              // 11 node number
});
static_assert(door32_sys_lines.size() == 9, "DOOR32.SYS: 11 lines in 9 steps");
static_assert(well_formed(door32_sys_lines));

}  // namespace

// The DOOR32.SYS line table.
std::span<const LineStep> door32_sys_steps() { return door32_sys_lines; }
