// The line editor: a line of at most `max_length` characters into `buffer`, echoed to both
// sides; BS and DEL erase.
#pragma once

void door_input(char* buffer, int max_length);
