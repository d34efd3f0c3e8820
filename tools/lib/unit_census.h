// A census of the computer-flown aircraft of a running flight, taken after every step: what each
// one's AI did and how far its program got, so that a mission flown headless shows whether its
// aircraft finish what their programs ask (land, reach their targets) or thrash between tasks or
// circle without end. Used by veska-fly (--census) and by the tests that fly missions hands off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UnitRecord;

namespace census {

// How long a span may pass without a step of its program while the aircraft turns round and
// round before it counts as circling (steps and binary angle: three full turns).
constexpr int32_t kCircleTurns = 3 * 65536;
// The window in which AI task changes are counted for thrashing (steps).
constexpr int32_t kThrashWindow = 200;

struct AircraftRecord {
  const UnitRecord* unit = nullptr;
  std::string name;
  bool landOrder = false;    // the program holds an approach (0x24, 0x42, 0x43)
  bool strikeOrder = false;  // the program holds a fire instruction (0x29)
  bool wasAirborne = false;
  bool landed = false;       // came down on a deck or runway and slowed to a stop
  bool reachedFire = false;  // its program came to a fire instruction
  bool killed = false, ejected = false, damaged = false;
  bool flying = false;       // airborne and not killed at the latest step taken
  bool wingman = false;      // one of the player's wingmen
  int32_t taskChanges = 0;       // AI state changes in the whole flight
  int32_t worstThrash = 0;       // most AI state changes within any kThrashWindow steps
  int32_t longestCircle = 0;     // longest span (steps) of kCircleTurns or more of turning
                                 // airborne without a step of its program
  int32_t circleBank = 0;        // the bank at the end of that span
  int32_t circleFrom = 0;        // the step where that span began
  // Working values.
  int16_t lastAiState = 0;
  uint8_t lastPosition = 0;
  std::vector<uint32_t> changeSteps;
  int32_t spanStart = 0;
  int64_t spanTurn = 0;
  int32_t lastHeading = 0;
};

class UnitCensus {
 public:
  // Takes the census of the step just run (gSimStep); the player's aircraft is left out.
  void Observe();
  const std::vector<AircraftRecord>& Aircraft() const { return aircraft_; }
  // One line per aircraft: its name and the figures above.
  std::string Report() const;

 private:
  std::vector<AircraftRecord> aircraft_;
};

}  // namespace census
