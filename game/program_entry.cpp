// The door program's entry: start-up from the command line the BBS passed, the player's
// record, the title screen, the main menu, and the quit path back to the BBS.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "door/door_open.h"
#include "game/banner.h"
#include "game/colours.h"
#include "game/config.h"
#include "game/game_main.h"
#include "game/game_state.h"
#include "game/main_menu.h"
#include "game/player_file.h"
#include "game/quit_path.h"
#include "game/title_screen.h"
#include "term/output.h"

namespace {

// Idle limits of the call: the warning after 1 minute without a key, the end after 3.
constexpr int idle_warning_minutes = 1;
constexpr int idle_limit_minutes = 3;
constexpr int closing_colour = colour::light_grey;
constexpr std::size_t date_length = 8;  // MM/DD/YY

// How the call of the last game_main ended; nothing when none took place.
std::optional<CallEnd> last_call_end;

// The command-line argument `index`, or null when it was not given.
const char* argument(int argc, char** argv, int index) {
  return index < argc ? argv[index] : nullptr;
}

// Today's count of games comes from the player's record when it was last saved today;
// a record of another day starts the day afresh.
void take_daily_count() {
  PlayerRecord& record = player_file.record;
  if (std::strncmp(record.last_game_date, door_info.call_date, date_length) == 0) {
    game_state.games_today = record.games_that_day;
  } else {
    record.games_that_day = 0;
  }
}

// Start-up, title, menu and quit; ends through end_program (quit_to_bbs) or returns 1 when
// the door cannot be opened.
int run_program(int argc, char** argv) {
  door_set_inactivity(idle_warning_minutes, idle_limit_minutes);
  door_info.exit_colour = closing_colour;
  door_info.offhook_on_carrier_loss = 1;
  const int opened =
      door_open(argument(argc, argv, 1), argument(argc, argv, 2), argument(argc, argv, 3));
  // The game's screens position the cursor throughout, whatever the caller's terminal.
  door_set_ansi(1);
  if (opened != open_result::ok) {
    const std::string_view refusal = door_open_refusal();
    std::fprintf(stderr, "ompair: cannot start the door: %s%s%s%s\n", door_open_error_text(opened),
                 refusal.empty() ? "" : " (", door_open_refusal(), refusal.empty() ? "" : ")");
    return 1;
  }
  load_config();
  init_font_table();
  load_items();
  door_clear_screen();
  create_user_file();
  find_player_record();
  take_daily_count();
  show_title_screen();
  run_main_menu();
  quit_to_bbs();
}

}  // namespace

int game_main(int argc, char** argv) {
  last_call_end.reset();
  try {
    return run_program(argc, argv);
  } catch (const ProgramExit& exit) {
    last_call_end = exit.ended;
    return exit.status;
  }
}

const char* game_call_ended() { return last_call_end ? call_end_text(*last_call_end) : nullptr; }
