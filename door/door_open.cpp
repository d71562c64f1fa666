#include "door/door_open.h"
int door_open(const char*, const char*, const char*) { return 3; }
void record_call_start() {}
int read_text_drop_file(const char*) { return 1; }
int read_pcboard_sys(const char*, int) { return 2; }
void door_open_reset() {}
