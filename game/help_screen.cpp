#include "game/help_screen.h"

#include "game/colours.h"
#include "term/output.h"
#include "term/prompts.h"

// Shows OmPair.HLP (the word after H on the menu line is the display's option: NS shows it
// without pauses) and waits for Enter, also when the file is missing.
void show_help() {
  door_clear_screen();
  door_color(colour::light_grey);
  door_show_file("OmPair.HLP");
  door_press_enter();
}
