// The world as a player sees it from the outside views, flown live in a real window in the
// OpenGL mode (Mesa's software OpenGL under Xvfb in the test run) and replayed in the software
// mode: the carrier with the S/V-41 on its catapult, another aircraft kind, an airbase, the land
// from above, the enemy ground units of a campaign mission (an anti-aircraft gun, armour, the
// SAM battery), a supply convoy driving in line, the bombs of the training range's strike
// (flown by veska-fly from its script and replayed in both modes) bursting among the buildings,
// then the fires they leave and their smoke, and a missile in flight with its smoke trail
// (scripted and replayed alike). The same views are drawn in the Glide mode by the tests'
// stand-in driver library (it rasterises what the back end hands it: colours, textures and
// blending, with neither fog nor a depth test), headless. Each view matches its golden picture in
// golden/world/ (kept at half size); the simulation's state hash is the same after every step in
// the OpenGL and software modes, because drawing never changes the simulation. In the OpenGL mode the 2D layer over
// an outside view keeps no lamp of the cockpit's panel (the angle-of-attack lamps stand over the
// view's lines in the cockpit, and an outside view showed them wherever its picture met the
// cockpit's). The frames are written to
// VESKA_FRAME_DUMP when that is set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fixtures/glide_standin_controls.h"
#include "fixtures/golden_png.h"
#include "flight_pictures.h"
#include "fly_tool.h"
#include "range_views.h"
#include "fixtures/software_window.h"
#include "flight/cockpit_display.h"
#include "flight/cockpit_instruments.h"
#include "flight/cockpit_model.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "flight/in_flight_commands.h"
#include "flight/replay_file.h"
#include "graphics/camera_rigs.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/graphics_core.h"
#include "graphics/hardware_output.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "flight_setup.h"
#include "private_display.h"
#include "sim/cockpit_calls.h"
#include "sim/effects.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// One view of a flight: at step `at` the view is taken (`view` picks it), at step `shot` the
// picture is kept under `name`; with `afterEvent`, both count from the first step on which the
// flight's event shows.
struct Shot {
  uint32_t at, shot;
  void (*view)();
  const char* name;
  bool afterEvent = false;
};

struct Flight {
  const char* what;
  int8_t missionType, mission;
  std::vector<Shot> shots;
  uint32_t lastStep;
  // A flight flown by veska-fly from this script of tests/program/scripts (and the loadout) and
  // replayed in every mode, in fast mode until its event; none: flown live.
  const char* script = nullptr;
  const char* loadout = nullptr;
  bool (*event)() = nullptr;  // what the shots after an event wait for
  uint32_t flownSteps = 0;    // how far veska-fly flies the script (its own stop left out)
};

// The chase camera drawn back three times its distance: the whole ship round the aircraft.
void ChaseFromAfar() {
  ChaseView();
  for (int i = 0; i < 3; ++i) ZoomView(0);
}
void FriendlyAircraft() { TargetView(1, 2); }
void EnemySurfaceUnit() { TargetView(1, 5); }

using program_test::UnitObject;

// The SAM battery from 400 feet south of its command post and 60 feet up: the post, its radar
// and the launchers round it.
void SamSite() {
  Model* post = UnitObject("SAM2-01");
  if (post == nullptr) return;
  ChaseView();
  const Vector3 offset{0, 7200, -48000};
  const Angles3 angles{0, uint16_t(-700), 0};
  SetCameraFixed(0, post, &offset, &angles);
}
// The convoy from 200 feet to the side of its last tank and 100 feet up, looking up the column
// at the carrier ahead of the tank: the vehicles run in line across the picture.
void ConvoyFromBehind() {
  Model* last = UnitObject("T72A-02");
  Model* ahead = UnitObject("MTLB-02");
  if (last == nullptr || ahead == nullptr) return;
  ChaseView();
  SetCameraLookAt(0, ahead, last, Vector3{24000, 12000, -12000});
}

// The missile of a smoke trail under way (the segment that still follows its owner), or none.
Model* MissileInFlight() {
  const EffectPool& p = gEffectPools[kMissileTrailPool];
  for (int32_t i = 0; p.models != nullptr && p.instances != nullptr && i < p.count; ++i) {
    const EffectInstance& e = p.instances[i];
    if (p.models[i] != nullptr && !(p.models[i]->flags & kModelInactive) &&
        e.kind == EffectKind::MissileTrail && e.owner != nullptr) {
      return e.owner;
    }
  }
  return nullptr;
}
bool AMissileFlies() { return MissileInFlight() != nullptr; }

// The missile from 300 feet to the right of the aircraft that launched it, 200 feet ahead and
// 50 feet up, looking after it: its trail runs from the launch, widening with age, out to it.
void MissileFromBesideTheLauncher() {
  Model* missile = MissileInFlight();
  if (missile == nullptr || gCockpitViewObject == nullptr) return;
  ChaseView();
  SetCameraLookAt(0, missile, gCockpitViewObject, Vector3{24000, 8000, -72000});
}

const std::vector<Flight>& Flights() {
  static const std::vector<Flight> flights = {
      // Training 3: the S/V-41 on the carrier's catapult, the Hawkeye and the Tomcat aloft.
      {"carrier", 0, 3, {{10, 40, ChaseFromAfar, "carrier"}, {40, 70, FriendlyAircraft, "other_aircraft"}}, 72},
      // Training 1: the S/V-41 on the airbase's runway, its hangar and tower beside it.
      {"airbase", 0, 1, {{10, 40, ChaseFromAfar, "airbase"}}, 42},
      // Training 2: the S/V-41 aloft over the coast's low ground, a river across it.
      {"over land", 0, 2, {{10, 60, ChaseFromAfar, "over_land"}}, 62},
      // Campaign mission 1: the enemy's ground units round the target, one after another.
      {"ground units", 2, 1,
       {{10, 40, EnemySurfaceUnit, "enemy_unit_1"}, {40, 60, EnemySurfaceUnit, "enemy_unit_2"},
        {60, 80, EnemySurfaceUnit, "enemy_unit_3"}, {80, 110, SamSite, "sam_site"}},
       112},
      // Campaign mission 8: the supply convoy on the Tolvane road.
      {"convoy", 2, 8, {{10, 50, ConvoyFromBehind, "vehicle_column"}}, 52},
      // Training 5's strike: the Mk 82s burst on the range, then burn and smoke.
      {"explosion",
       0,
       5,
       {{0, 12, program_test::LookAtTheRange, "explosion", true},
        {0, 240, program_test::LookAtTheRange, "fire_and_smoke", true}},
       0,
       "strike_training5.txt",
       "BAGGAUGGAB",
       program_test::AnyGroundExplosion,
       3200},
      // Training 2: a missile off the rack flies on ahead of the S/V-41, trailing its smoke.
      {"missile",
       0,
       2,
       {{0, 20, MissileFromBesideTheLauncher, "missile_trail", true}},
       0,
       "missile_training2.txt",
       "BAGGAUGGAB",
       AMissileFlies,
       200},
  };
  return flights;
}

const Flight* gFlight = nullptr;
int32_t gMode = 0;
uint32_t gEventStep = 0;
fixtures::GlideStandin* gStandin = nullptr;  // the Glide mode's driver, whose frames are kept
std::vector<uint64_t> gHashes;
std::vector<std::pair<std::string, fixtures::RgbPicture>> gPictures;
std::vector<std::string> gLampsSeen;  // "<shot>: lamp <n>" for each lamp a shot shows

// The lamps of the panel that the 2D layer laid over the 3D scene still holds: any pixel of a
// lamp's place that is not the layer's see-through colour (240).
std::vector<int32_t> LampsInTheLayer() {
  std::vector<int32_t> left;
  for (int32_t n = 0; n < kIndicatorLampCount; ++n) {
    const Lamp& lamp = gCockpit.lamps->lamps[n];
    bool seen = false;
    for (int y = std::max(0, int(lamp.y)); y < std::min(lamp.y + lamp.height, int(gDisplayHeight)); ++y)
      for (int x = std::max(0, int(lamp.x)); x < std::min(lamp.x + lamp.width, int(gDisplayWidth)); ++x)
        seen = seen || gOverlayBuffer[size_t(y) * gDisplayWidth + size_t(x)] != 240;
    if (seen) left.push_back(n);
  }
  return left;
}

// The picture the flight last presented in the render mode flown.
fixtures::RgbPicture Capture() {
  if (gMode != 1) return program_test::CaptureWindowPicture(gMode);
  fixtures::RgbPicture p;
  p.width = int(gDisplayWidth);
  p.height = int(gDisplayHeight);
  p.pixels = gStandin->Front(p.width, p.height);
  return p;
}

void Observe(uint32_t step) {
  gHashes.push_back(HashSimulationState());
  if (gEventStep == 0 && gFlight->event != nullptr && gFlight->event()) gEventStep = step;
  if (gFlight->script != nullptr) gFastMode = gEventStep == 0 ? 1 : 0;
  // The stand-in driver rasterises slowly: the Glide mode draws nothing until the event.
  if (gFlight->script != nullptr && gMode == 1) gReplayWithoutDrawing = gEventStep == 0;
  uint32_t last = 0;
  bool waiting = false;  // for the event
  for (const Shot& s : gFlight->shots) {
    waiting = waiting || (s.afterEvent && gEventStep == 0);
    if (s.afterEvent && gEventStep == 0) continue;
    const uint32_t from = s.afterEvent ? gEventStep : 0;
    const uint32_t shot = from + s.shot;
    last = std::max(last, shot);
    if (step == from + s.at) s.view();
    if (step != shot) continue;
    if (gMode != 0 && gCockpit.lamps != nullptr) {
      for (int32_t n : LampsInTheLayer()) gLampsSeen.push_back(std::string(s.name) + ": lamp " + std::to_string(n));
    }
    gPictures.emplace_back(s.name, Capture());
  }
  const uint32_t end = gFlight->lastStep != 0 ? gFlight->lastStep : last + 2;
  if (!waiting && step >= end && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}

std::unique_ptr<FlightRecord> Record(const Flight& f) {
  auto record = program_test::TrainingRecord(f.mission);
  InitFlightRecord(record.get(), "", "", MakeKindCode("SV41"), 0, 0, f.missionType, f.mission);
  return record;
}

// The scripted flight's replay, flown by veska-fly up to a little past its views; none (with a
// failure) when the tool failed.
std::unique_ptr<FlightRecord> ScriptedRecord(const Flight& flight) {
  return program_test::ReplayFlownByTool(flight.script, [&](const std::string& folder) {
    // The script's keys up to the flight's own stop: a replay further on shows nothing more.
    const std::string script = folder + "/script.txt";
    std::ifstream in(program_test::FlyScript(flight.script));
    std::ofstream out(script);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("stop", 0) != 0) out << line << "\n";
    }
    out << "stop " << flight.flownSteps << "\n";
    return std::string("fly --loadout ") + flight.loadout + " --script '" + script + "' " +
           std::to_string(flight.missionType) + " " + std::to_string(flight.mission);
  });
}

// Flies `flight` in render mode `mode` on the host already open: live into `record` when
// `live`, else `record`'s replay (from a copy: a replay reads its record). Its hashes, pictures
// and the lamps its pictures show are left in gHashes, gPictures and gLampsSeen.
int32_t FlyInMode(const Flight& flight, FlightRecord* record, int32_t mode, bool live) {
  gFlight = &flight;
  gMode = mode;
  gHashes.clear();
  gPictures.clear();
  gEventStep = 0;
  gLampsSeen.clear();
  const int32_t result = program_test::FlyRecordInMode(record, mode, live, Observe);
  gReplayWithoutDrawing = false;
  return result;
}

// Each kept picture (those named in `only`, when given) against its golden picture
// <prefix><name>; no lamp of the panel in the 2D layer of an outside view.
void ExpectTheGoldenPictures(const std::string& prefix, const std::set<std::string>& only = {}) {
  const std::string golden = fixtures::GoldenFolder(__FILE__) + "/world";
  for (const std::string& seen : gLampsSeen) ADD_FAILURE() << "the 2D layer of an outside view keeps the panel's " << seen;
  for (const auto& [name, picture] : gPictures) {
    if (!only.empty() && only.count(name) == 0) continue;
    program_test::ExpectMatchesGoldenPicture(picture, golden, prefix + name, 20);
  }
}

TEST(WorldViews, EachOutsideViewMatchesItsGoldenPictureInOpenGlAndSoftwareWithTheSameHashes) {
  program_test::PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no display server of our own (Xvfb)";
  ASSERT_EQ(chdir(VESKA_GAME_FOLDER), 0);

  // The pointer rests at the window's centre, where it moves no stick.
  program_test::FakeKeyboard keyboard(display.name());
  if (keyboard.ok()) keyboard.MovePointer(640, 512);

  for (const Flight& flight : Flights()) {
    SCOPED_TRACE(flight.what);
    const bool replayed = flight.script != nullptr;
    auto record = replayed ? ScriptedRecord(flight) : Record(flight);
    ASSERT_NE(record, nullptr);
    // Flown live in the OpenGL mode, then its replay in the software mode.
    program_test::FlyInOpenGlThenSoftware(display.name(), "world views test", gHashes, [&](int32_t mode) {
      const int32_t result = FlyInMode(flight, record.get(), mode, mode == 2 && !replayed);
      ASSERT_GE(result, 0) << "the flight did not start";
      ASSERT_EQ(gPictures.size(), flight.shots.size());
      ExpectTheGoldenPictures(mode == 2 ? "opengl_" : "software_");
    });
    if (HasFatalFailure()) return;
  }
}

// The views in the Glide mode, through the stand-in driver, without a window: the
// flights flown live above are flown live in the Glide mode, the scripted ones replayed.
TEST(WorldViews, TheCarrierGroundUnitsAirbaseBlastsAndMissileMatchTheirGoldenPicturesInGlide) {
  ASSERT_EQ(chdir(VESKA_GAME_FOLDER), 0);
  program_test::ScopedEnv library("VESKA_GLIDE_LIBRARY", VESKA_GLIDE_STANDIN);
  fixtures::GlideStandin standin(VESKA_GLIDE_STANDIN);
  ASSERT_TRUE(standin.ok()) << VESKA_GLIDE_STANDIN;
  gStandin = &standin;
  const std::set<std::string> kept = {"carrier",        "other_aircraft", "airbase",
                                      "sam_site",       "vehicle_column", "explosion",
                                      "fire_and_smoke", "missile_trail"};
  for (const Flight& flight : Flights()) {
    if (std::none_of(flight.shots.begin(), flight.shots.end(),
                     [&](const Shot& s) { return kept.count(s.name) != 0; })) {
      continue;
    }
    SCOPED_TRACE(flight.what);
    const bool replayed = flight.script != nullptr;
    auto record = replayed ? ScriptedRecord(flight) : Record(flight);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    ASSERT_TRUE(host::OpenWindow("world views test", 640, 480, false));
    ASSERT_TRUE(IsGlideAvailable());
    const int32_t result = FlyInMode(flight, record.get(), 1, !replayed);
    host::Shutdown();
    ASSERT_GE(result, 0) << "the flight did not start";
    ASSERT_EQ(gPictures.size(), flight.shots.size());
    ExpectTheGoldenPictures("glide_", kept);
  }
  gStandin = nullptr;
}

}  // namespace
