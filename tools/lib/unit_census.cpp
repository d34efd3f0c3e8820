/*
 * Keeps one record per computer-flown aircraft and updates it from the global unit table after
 * each simulation step. Observe finds or creates the record of each such unit, then compares the
 * unit's present state with the values saved at the previous call, so it has to run once per step
 * for the windows and spans to be right. Records are never removed, and Report prints them in the
 * order they were first seen.
 */
#include "unit_census.h"

#include <cstdio>
#include <cstdlib>

#include "sim/aircraft_state.h"
#include "sim/kinds.h"
#include "sim/unit_commands.h"
#include "sim/unit_table.h"

namespace census {

namespace {

constexpr uint8_t kOpApproach = 0x24;
constexpr uint8_t kOpFire = 0x29;
constexpr uint8_t kOpPatternLanding = 0x42;
constexpr uint8_t kOpPatternLandingClaimed = 0x43;
constexpr int32_t kStoppedSpeed = 810;

// The destroy handler tells aircraft from other kinds; Observe relies on this test before it casts
// the unit's state to AircraftState.
bool IsFlownAircraft(const UnitRecord& u) {
  if (!u.created || u.state == nullptr) return false;
  const ObjectKind* row = FindObjectKind(u.kind);
  return row != nullptr && row->destroy == DestroyAircraft;
}

// Which orders a program gives, walking it instruction by instruction from its start.
void ReadOrders(const UnitRecord& u, AircraftRecord* r) {
  // Steps by whole instructions, so that an operand byte equal to 0x24 or 0x29 is not taken for an
  // order. A length of zero or less ends the walk, which would otherwise never advance.
  for (int32_t p = 0; p < kUnitCommandBytes;) {
    const uint8_t op = u.commands[p];
    if (op == kOpApproach || op == kOpPatternLanding || op == kOpPatternLandingClaimed) {
      r->landOrder = true;
    }
    if (op == kOpFire) r->strikeOrder = true;
    const int32_t length = UnitInstructionLength(op);
    if (length <= 0) break;
    p += length;
  }
}

}  // namespace

void UnitCensus::Observe() {
  if (gUnitTable == nullptr) return;
  const int32_t step = int32_t(gSimStep);
  // An aircraft whose unit no longer holds it (gone from the flight) is not flying.
  for (AircraftRecord& a : aircraft_) a.flying = false;
  for (int32_t i = 0; i < kUnitTableRecords && gUnitTable->units[i].kind != 0; ++i) {
    const UnitRecord& u = gUnitTable->units[i];
    if (!IsFlownAircraft(u)) continue;
    const AircraftState* s = static_cast<const AircraftState*>(u.state);
    if (s == gPlayerAircraft) continue;
    AircraftRecord* r = nullptr;
    for (AircraftRecord& a : aircraft_) {
      // The unit's address in the table is the record's key.
      if (a.unit == &u) r = &a;
    }
    if (r == nullptr) {
      aircraft_.emplace_back();
      r = &aircraft_.back();
      r->unit = &u;
      char name[8];
      FormatUnitName(u.kind, u.number, name);
      r->name = name;
      // The orders are read once, at first sight. The saved values start at the present ones, so
      // the first step counts no task change and no turn.
      ReadOrders(u, r);
      r->lastAiState = s->aiState;
      r->lastPosition = u.commandPosition;
      r->spanStart = step;
      r->lastHeading = s->angles.heading;
    }
    const bool airborne = (s->aircraftFlags & kAircraftAirborne) != 0;
    r->killed = r->killed || (s->stateFlags & kAircraftKilled) != 0;
    r->ejected = r->ejected || (s->stateFlags & kAircraftEjected) != 0;
    r->damaged = r->damaged || s->damage != 0;
    if (airborne) r->wasAirborne = true;
    r->flying = airborne && !r->killed;
    r->wingman = s == gWingman1 || s == gWingman2;
    // Needs an earlier airborne step, so an aircraft parked since the start does not count as
    // landed. Once set, it stays set.
    if (r->wasAirborne && !airborne && !r->killed && s->speed <= kStoppedSpeed) r->landed = true;
    if (u.commandPosition < kUnitCommandBytes && u.commands[u.commandPosition] == kOpFire) {
      r->reachedFire = true;
    }

    if (s->aiState != r->lastAiState) {
      ++r->taskChanges;
      r->changeSteps.push_back(uint32_t(step));
      r->lastAiState = s->aiState;
    }
    // Drops changes that are 200 or more steps old. With changes at steps 100, 250 and 299, step
    // 299 counts three; at step 300 the first is gone.
    while (!r->changeSteps.empty() && step - int32_t(r->changeSteps.front()) >= kThrashWindow) {
      r->changeSteps.erase(r->changeSteps.begin());
    }
    if (int32_t(r->changeSteps.size()) > r->worstThrash) r->worstThrash = int32_t(r->changeSteps.size());

    // Circling: turning on and on in patrol (or idle) while the program stands still. A fight
    // turns as much but is the AI's own business, not its program's.
    const bool flyingProgram = airborne && !r->killed && (s->aiState == 0 || s->aiState == 1);
    if (!flyingProgram || u.commandPosition != r->lastPosition) {
      r->spanStart = step;
      r->spanTurn = 0;
    } else {
      // The turns are summed with their sign, so weaving left and right cancels out. At 328 units
      // a step, a span begun at step 1000 passes three turns (196608) at step 1600 and is recorded
      // as 600 steps, then grows while the turning goes on.
      r->spanTurn += AngleDelta(s->angles.heading, r->lastHeading);
      if (std::llabs(r->spanTurn) >= kCircleTurns && step - r->spanStart > r->longestCircle) {
        r->longestCircle = step - r->spanStart;
        r->circleBank = AngleDelta(s->angles.roll, 0);
        r->circleFrom = r->spanStart;
      }
    }
    r->lastPosition = u.commandPosition;
    r->lastHeading = s->angles.heading;
  }
}

// The land and strike columns say "none" when the program holds no such order, even if the
// aircraft did come down.
std::string UnitCensus::Report() const {
  std::string out;
  for (const AircraftRecord& r : aircraft_) {
    char line[320];
    std::snprintf(line, sizeof line,
                  "census %s%s tasks %d thrash %d circling %d from %d bank %d land %s strike "
                  "%s%s%s%s%s\n",
                  r.name.c_str(), r.wingman ? " wingman" : "", int(r.taskChanges),
                  int(r.worstThrash), int(r.longestCircle), int(r.circleFrom), int(r.circleBank),
                  r.landOrder ? (r.landed ? "landed" : "not-landed") : "none",
                  r.strikeOrder ? (r.reachedFire ? "reached" : "not-reached") : "none",
                  r.killed ? " killed" : "", r.ejected ? " ejected" : "",
                  r.damaged ? " damaged" : "", r.flying ? " flying" : "");
    out += line;
  }
  return out;
}

}  // namespace census
