// The ejection seat of an aircraft, as far as the aircraft's own modules need it.
#pragma once

#include "sim/ejection_seat.h"
