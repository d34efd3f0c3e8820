// The theatre's named places, for the tools: the table the game's editor uses.
#pragma once

#include "editor/place_table.h"
