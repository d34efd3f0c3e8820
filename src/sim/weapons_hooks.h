// The weapon rack as the aircraft's modules include it.
#pragma once

#include "sim/weapons.h"
