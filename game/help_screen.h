// The help text: OmPair.HLP, the game's rules as the sysop wrote them, shown page by page.
#pragma once

void show_help();
