// The sysop's status rows 24 and 25. Still to come: for now nothing is drawn there.
#pragma once

#include <cstdint>

struct StatusRows {
  std::uint16_t status_redraw_pending = 0;  // the timer asks for a redraw once a minute
};
extern StatusRows status_rows;
void status_reset();

void status_erase();
void status_show();
