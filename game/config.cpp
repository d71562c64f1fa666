#include "game/config.h"

// Reads games_per_day from OmPair.CNF (not yet: it keeps its start value 0).
void load_config() {}

// Reads the ten items from OmPair.ITM (not yet: they stay empty).
void load_items() {}
