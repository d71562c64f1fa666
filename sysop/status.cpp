#include "sysop/status.h"

StatusRows status_rows;

void status_reset() { status_rows = StatusRows{}; }

void status_erase() {}

void status_show() { status_rows.status_redraw_pending = 0; }
