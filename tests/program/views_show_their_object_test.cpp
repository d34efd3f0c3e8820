// Each outside view shows what it is pointed at, over a ground that is whole, in both render
// modes: flights flown by veska-fly from the scripts of tests/program/scripts (the view keys
// among their keys) and replayed in a real window in the OpenGL mode (Mesa's software OpenGL
// under Xvfb in the test run) and in the software mode. At each shot's step the picture must
// match its golden picture in golden/object_views/ (kept at half size), and the simulation's
// state hash is the same after every step in both modes. The frames are written to
// VESKA_FRAME_DUMP when that is set.
//
// The views: the chase view (3) on the runway through the take-off roll, seen from behind and
// above, not level with the aircraft at the far end of the tarmac; the chase view of the Tomcat
// stopped on the carrier's wires, in another terrain cell than the camera (the deck is drawn
// first, the Tomcat over it); the next viewable object (6): the carrier from the catapult, a
// control tower from 9,000 feet and a SAM battery 60 miles away, each from near it; the chase
// view above the cloud layer, where the clouds below lie white in the sun over the ground; the
// next enemy surface unit (Shift+8) among the warehouses; the padlock view without a target,
// whose panel wears the cockpit's own picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/golden_png.h"
#include "flight/frame_loops.h"
#include "flight/in_flight_commands.h"
#include "flight_pictures.h"
#include "fly_tool.h"
#include "private_display.h"
#include "sim/flight_record.h"
#include "sim/sim_state_hash.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

struct Shot {
  uint32_t step;
  const char* name;
};

// A flight of mission `mission` of type `missionType` flown by veska-fly from `script`, and the
// steps at which its pictures are taken.
struct Flight {
  int8_t missionType, mission;
  const char* script;
  std::vector<Shot> shots;
};

// Fast mode (every eighth step drawn) until this many steps before a shot: the views settle in
// the drawn frames before it.
constexpr uint32_t kDrawnBeforeShot = 40;

const Flight* gFlight = nullptr;
int32_t gMode = 0;
std::vector<uint64_t> gHashes;
std::vector<std::pair<std::string, fixtures::RgbPicture>> gPictures;

void Observe(uint32_t step) {
  gHashes.push_back(HashSimulationState());
  uint32_t last = 0;
  bool drawn = false;
  for (const Shot& s : gFlight->shots) {
    last = std::max(last, s.step);
    drawn = drawn || (step + kDrawnBeforeShot >= s.step && step <= s.step);
    if (step == s.step) gPictures.emplace_back(s.name, program_test::CaptureWindowPicture(gMode));
  }
  gFastMode = drawn ? 0 : 1;
  if (step >= last && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}

// Replays the flight in render mode `mode` in a window of the display; its hashes and pictures
// are left in gHashes and gPictures.
int32_t ReplayInMode(const Flight& flight, FlightRecord* record, int32_t mode) {
  gFlight = &flight;
  gMode = mode;
  gHashes.clear();
  gPictures.clear();
  return program_test::FlyRecordInMode(record, mode, false, Observe);
}

// The flight replayed in the OpenGL and the software mode: every shot against its golden
// picture <mode>_<name>, and the same hash after every step in both.
void ExpectEachShotMatchesItsGoldenPicture(const Flight& flight) {
  program_test::PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no display server of our own (Xvfb)";
  ASSERT_EQ(chdir(VESKA_GAME_FOLDER), 0);
  // The pointer rests at the window's centre, where it moves no stick.
  program_test::FakeKeyboard keyboard(display.name());
  if (keyboard.ok()) keyboard.MovePointer(640, 512);
  const std::unique_ptr<FlightRecord> record =
      program_test::ReplayFlownByTool(flight.script, [&](const std::string&) {
        return std::string("fly --script '") + program_test::FlyScript(flight.script) + "' " +
               std::to_string(flight.missionType) + " " + std::to_string(flight.mission);
      });
  ASSERT_NE(record, nullptr);
  const std::string golden = fixtures::GoldenFolder(__FILE__) + "/object_views";
  program_test::FlyInOpenGlThenSoftware(display.name(), "object views test", gHashes, [&](int32_t mode) {
    ASSERT_GE(ReplayInMode(flight, record.get(), mode), 0) << "the replay did not start";
    ASSERT_EQ(gPictures.size(), flight.shots.size()) << "the replay ended before its shots";
    for (const auto& [name, picture] : gPictures) {
      program_test::ExpectMatchesGoldenPicture(picture, golden, (mode == 2 ? "opengl_" : "software_") + name, 20);
    }
  });
}

// The aircraft rolling down the runway: from behind and above, the whole roll long.
TEST(ViewsShowTheirObject, ChaseViewShowsTheAircraftOnTheRunwayThroughItsTakeOffRoll) {
  ExpectEachShotMatchesItsGoldenPicture(
      {0, 1, "views_runway_chase.txt", {{120, "runway_chase_standing"}, {360, "runway_chase_rolling"}}});
}

// The Tomcat stopped on the wires stands in another terrain cell than the camera behind it.
TEST(ViewsShowTheirObject, ChaseViewShowsTheTomcatStoppedOnTheCarriersDeck) {
  ExpectEachShotMatchesItsGoldenPicture({0, 3, "views_landed_tomcat.txt", {{1420, "landed_tomcat_chase"}}});
}

// The next viewable object from near it: the carrier under the S/V-41, then from 9,000 feet a
// control tower far below and a SAM battery 60 miles away.
TEST(ViewsShowTheirObject, NextViewableObjectShowsTheObjectWhole) {
  ExpectEachShotMatchesItsGoldenPicture({0, 3, "views_carrier_viewable.txt", {{100, "viewable_carrier"}}});
  ExpectEachShotMatchesItsGoldenPicture(
      {2, 1, "views_next_viewable.txt", {{540, "viewable_tower"}, {760, "viewable_sam_site"}}});
}

// Above the cloud layer the chase camera looks down past the aircraft at the clouds over the
// ground: white in the sun, not sheets of the sky's colour.
TEST(ViewsShowTheirObject, ChaseViewAboveTheCloudLayerShowsTheCloudsOverTheGround) {
  ExpectEachShotMatchesItsGoldenPicture({2, 1, "views_above_the_clouds.txt", {{440, "above_the_clouds"}}});
}

// The next enemy surface unit: a truck by the depot's warehouse, seen from behind and above it,
// not from inside the warehouse.
TEST(ViewsShowTheirObject, NextEnemySurfaceUnitViewShowsTheTruckByTheWarehouse) {
  ExpectEachShotMatchesItsGoldenPicture({2, 10, "views_surface_unit.txt", {{180, "surface_unit_truck"}}});
}

// The padlock view without a target: the panel below the view ahead wears the forward panel's
// picture (glare shield, bezels, keys), the two displays in their bezels.
TEST(ViewsShowTheirObject, PadlockViewWithoutATargetWearsTheCockpitPanel) {
  ExpectEachShotMatchesItsGoldenPicture({0, 2, "views_padlock.txt", {{60, "padlock_no_target"}}});
}

}  // namespace
