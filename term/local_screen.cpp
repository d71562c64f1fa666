#include "term/local_screen.h"
LocalScreenState local_screen;
void local_screen_reset() { local_screen = LocalScreenState{}; }
void local_putc(std::uint16_t) {}
void local_puts(const char*) {}
void local_status_puts(const char*) {}
void local_console_puts(const char*) {}
void local_set_cursor(int, int) {}
int local_cursor_row() { return 1; }
int local_cursor_column() { return 1; }
void local_set_attribute(int v) { local_screen.local_attribute = static_cast<std::uint8_t>(v); }
std::uint8_t local_get_attribute() { return local_screen.local_attribute; }
void local_blank_screen() {}
void window_release() {}
void window_restore() {}
void video_hook(pc::Regs& r) { local_screen.previous_video(r); }
void dos_output_hook(pc::Regs& r) { local_screen.previous_dos(r); }
