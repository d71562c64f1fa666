// The program's own options, answered before anything opens: `--help` (or `-h`) prints the
// usage and `--version` the version, each only as the one argument. Every other command
// line is the BBS's: the drop file, then the port argument.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// What `--help` prints: the command line, the environment, the line addresses, the exit
// statuses.
std::string_view usage_text();

// What `--version` prints: "OmPair " and the version, with a line end.
std::string version_text();

// When the command line is one of the program's own options, writes its answer on `out`
// and returns the exit status (0; 1 with a line on standard error when `out` cannot take
// it). Otherwise nothing: the command line is the BBS's.
std::optional<int> answer_own_option(int argc, char* const* argv, std::FILE* out = stdout);
