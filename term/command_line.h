// The command line: a line read into term.command_line, its erase, and the word splitter
// that hands out its words one by one into term.command_word.
#pragma once

void door_get_command();
void door_get_command_erase(int extra);
int door_next_param();
