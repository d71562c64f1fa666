// GENERIC.SYS: the sysop's name, the port and the minutes left. The caller's name is not in
// the file; door start-up asks the caller for it.
#include <array>

#include "door/text_drop_file.h"

namespace {

constexpr auto generic_sys_lines = std::to_array<LineStep>({
    {LineStepKind::text, 15, DoorField::none},                      // 1 sysop name
    {LineStepKind::port_local_on_zero, 0, DoorField::port_number},  // 2 COMn:, no speed line
    {LineStepKind::number, 5, DoorField::minutes_left},             // 3 minutes left
});
static_assert(generic_sys_lines.size() == 3, "GENERIC.SYS has three lines");
static_assert(well_formed(generic_sys_lines));

}  // namespace

// The GENERIC.SYS line table.
std::span<const LineStep> generic_sys_steps() { return generic_sys_lines; }
