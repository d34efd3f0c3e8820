// What the tests that fly in-process share: a training flight's record as the launcher fills
// it for the S/V-41 with every damage and realism option on, a unit's 3D object found by its
// name, and an environment variable set for the length of a scope.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "sim/flight_record.h"
#include "sim/unit_table.h"

namespace program_test {

// The 3D object of the created unit of the flight's table named so ("SAM2-01"), or none.
inline Model* UnitObject(const char* name) {
  for (int32_t i = 0; gUnitTable != nullptr && i < kUnitTableRecords; ++i) {
    const UnitRecord& u = gUnitTable->units[i];
    if (u.kind == 0) break;
    char own[8];
    FormatUnitName(u.kind, u.number, own);
    if (u.created && std::strcmp(own, name) == 0) return u.object;
  }
  return nullptr;
}

inline std::unique_ptr<FlightRecord> TrainingRecord(int8_t mission) {
  auto record = std::make_unique<FlightRecord>();
  std::memset(record.get(), 0, sizeof(FlightRecord));
  SetFlightOptions(record.get(), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5);
  InitFlightRecord(record.get(), "", "", MakeKindCode("SV41"), 0, 0, 0, mission);
  return record;
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

}  // namespace program_test
