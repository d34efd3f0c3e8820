#include "mission_flight_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "editor/editor_geometry.h"
#include "editor/loadout_table.h"
#include "editor/mission_document.h"
#include "editor/mission_units.h"
#include "editor/place_table.h"
#include "mission_text.h"

namespace {

constexpr int32_t kFoot = 120;  // world units
constexpr int32_t kDeckHeight = 65 * kFoot;
// The runways run north and south, 9,000 feet long; the apron lies east of them.
constexpr int32_t kRunwayQueueStart = -4000 * kFoot, kRunwayQueueStep = 500 * kFoot;
constexpr int32_t kApronX = 450 * kFoot, kApronRowX = 200 * kFoot;
constexpr int32_t kApronZ = -1200 * kFoot, kApronRowZ = 350 * kFoot;
constexpr int32_t kHelipadX = 500 * kFoot, kHelipadStep = 150 * kFoot, kHelipadZ = 1800 * kFoot;
// The carrier's two bow catapults, and the spots forward on the port side of its deck where the
// aircraft wait, clear of the catapults and the landing area.
constexpr int32_t kCatapultX[2] = {30 * kFoot, -30 * kFoot};
constexpr int32_t kCatapultZ = 170 * kFoot;
constexpr int32_t kDeckSpotX[2] = {-95 * kFoot, -60 * kFoot};
constexpr int32_t kDeckSpotZ[3] = {-60 * kFoot, 10 * kFoot, 80 * kFoot};
constexpr int32_t kDeckLaunchInterval = 45;  // seconds between launches from one catapult
constexpr int32_t kColumnSpacing = 200 * kFoot;
constexpr int kCatapultWaypoint = 23;  // a deck start's way onto its catapult
// The theatre's own gun sites are AAAS-00 to AAAS-05; a mission's sites are numbered past them.
constexpr int32_t kFirstMissionAaaNumber = 10;
constexpr uint32_t kKindSu27 = 23, kKindZsu23 = 28;

// Kill-tally classes (the model's group id): enemy 52 fighters, 53 advanced fighters, 54
// bombers, 55 rotorcraft, 56 military and 57 civilian shipping, 58 tactical, 59 defensive and 60
// strategic targets; a friendly unit's class is the enemy one's less 32, whose kill is a
// court-martial.
uint32_t TargetClass(const MissionUnit& unit, uint32_t kind) {
  uint32_t enemy = 58;
  switch (unit.category) {
    case kCategoryAirplane:
      enemy = kind == kKindSu27 ? 53 : IsLargeAirplaneKind(kind) ? 54 : 52;
      break;
    case kCategoryHelicopter: enemy = 55; break;
    case kCategoryShip: enemy = kind == kKindFreighter ? 57 : 56; break;
    case kCategorySam:
    case kCategoryAaa: enemy = 59; break;
    case kCategoryAirbase:
    case kCategoryTarget: enemy = 60; break;
    default: break;
  }
  return unit.side != 0 ? enemy - 32 : enemy;
}

std::string Code(uint32_t kind) {
  const uint32_t c = KindCode(kind);
  return std::string{char(c >> 24), char(c >> 16), char(c >> 8), char(c)};
}

std::string UnitName(const std::string& code, int32_t number) {
  char name[16];
  std::snprintf(name, sizeof name, "%s-%02d", code.c_str(), int(number));
  return name;
}

// "word n" or, for a range, "word lo hi".
std::string Ranged(const char* word, int32_t lo, int32_t hi) {
  std::ostringstream s;
  s << word << ' ' << lo;
  if (hi != lo) s << ' ' << hi;
  return s.str();
}

int32_t Clamp255(double v) { return int32_t(std::clamp(std::lround(v), 0L, 255L)); }

// Speeds: the editor's menus in knots (aircraft, helicopters) or miles an hour (columns); the
// program's speed n is n x 101 world units a step (a knot is 10.13 units a step, a mile an
// hour 8.8).
int32_t KnotsSpeed(double knots) { return Clamp255(knots * 10.127 / 101.0); }
constexpr int32_t kAircraftKnots[] = {150, 200, 250, 300, 350, 400, 500, 600, 700, 800};
constexpr int32_t kHelicopterKnots[] = {0, 20, 40, 60, 80, 100, 150};
constexpr int32_t kColumnMph[] = {0, 10, 20, 30};
template <size_t N>
int32_t Pick(const int32_t (&table)[N], uint32_t index) {
  return table[std::min<size_t>(index, N - 1)];
}

// A helicopter's air start: thousands of feet, at least one.
int32_t Thousands(uint32_t step) {
  int32_t feet = 0;
  AltitudeStep(step, &feet, nullptr);
  return std::max(1, int32_t((feet + 500) / 1000));
}

// A rotorcraft's height above the ground, in thousands of feet over 250 feet: "NOE" is 0.
int32_t RotorHeight(uint32_t step) {
  int32_t feet = 0;
  AltitudeStep(step, &feet, nullptr);
  return std::clamp(feet / 1000, 0, 255);
}

// An aircraft's air start height: above sea level in thousands of feet (1..99), or above the
// ground as 100 + thousands.
int32_t AirStartHeight(uint32_t step) {
  int32_t feet = 0;
  bool aboveGround = false;
  AltitudeStep(step, &feet, &aboveGround);
  return aboveGround ? 100 + feet / 1000 : std::clamp(feet / 1000, 1, 99);
}

constexpr int32_t kTimerMinutes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 25, 30};
constexpr int32_t kTimerSeconds[] = {0, 1, 2, 3, 4, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55};
constexpr int32_t kWaitNearFeet[] = {250,     1000,   2000,   3000,   4000,   5280,   10560,
                                     15840,   21120,  26400,  31680,  36960,  42240,  47520,
                                     52800,   79200,  105600, 158400, 211200, 264000};

// How a unit's family reads its program.
enum class Family { Aircraft, Rotorcraft, Ground };

struct Point {
  int32_t x = 0, y = 0, z = 0;
};

// One unit of the table as it is written.
struct Entry {
  std::string name;
  uint32_t appearance = 100;
  std::map<int, Point> waypoints;
  std::vector<std::string> lines;
};

class Writer {
 public:
  Writer(const MissionDocument& doc, const GroundHeightFeet& ground, std::string* error)
      : doc_(doc), ground_(ground), error_(error) {
    uint32_t classes = 0;
    for (uint32_t c = 1; c < kObjectiveClasses; ++c) classes += doc.requiredCounts[c] > 0 ? 1 : 0;
    for (uint32_t c = 1; c < kObjectiveClasses; ++c) {
      const uint32_t n = doc.requiredCounts[c];
      worth_[c] = n > 0 ? int32_t((100 + n * classes - 1) / (n * classes)) : 0;
    }
    for (const auto& unit : doc.units) {
      if (unit->category == kCategoryCarrier && carrier_ == nullptr) carrier_ = unit.get();
    }
  }

  bool Write(std::string* text) {
    std::ostringstream out;
    static const char* const kSky[] = {"clear", "clear", "clear", "overcast", "clear", "overcast"};
    static const char* const kVisibility[] = {"clear", "clear", "haze", "clear", "fog", "fog"};
    const uint32_t weather = doc_.weather <= 5 ? doc_.weather : 1;
    char time[16];
    std::snprintf(time, sizeof time, "%02u:%02u", unsigned(std::min(doc_.hour, 23u)),
                  unsigned(std::min(doc_.minute, 59u)));
    out << "# The flight of \"" << doc_.name << "\", written from the units the editor shows.\n"
        << "time " << time << "\nsky " << kSky[weather] << "\nvisibility " << kVisibility[weather]
        << "\n";
    // The carrier first, so that the aircraft on its deck find it there.
    if (carrier_ != nullptr) Carrier();
    for (const auto& unit : doc_.units) {
      if (unit->kind == kKindPlayer) Unit(*unit);
    }
    for (const auto& unit : doc_.units) {
      if (unit->kind != kKindPlayer && unit.get() != carrier_) Unit(*unit);
    }
    if (!ok_) return false;
    if (entries_.size() > size_t(kUnitTableRecords)) {
      return Fail("it holds " + std::to_string(entries_.size()) + " units for the flight, more than " +
                  std::to_string(kUnitTableRecords));
    }
    for (const Entry& e : entries_) {
      out << "\nunit " << e.name << "\n";
      if (e.appearance < 100) out << "  appear " << std::max(e.appearance, 1u) << "\n";
      for (const auto& [index, p] : e.waypoints) {
        out << "  wp " << index << ' ' << p.x << ' ' << p.y << ' ' << p.z << "\n";
      }
      for (const std::string& line : e.lines) {
        out << (line.back() == ':' ? "" : "  ") << line << "\n";
      }
      out << "end\n";
    }
    *text = out.str();
    return true;
  }

 private:
  bool Fail(const std::string& why) {
    if (ok_ && error_ != nullptr) *error_ = why;
    ok_ = false;
    return false;
  }

  static Point At(const MissionWaypoint& w) { return Point{w.worldX, 0, w.worldZ}; }

  Point CarrierPoint() const {
    const MissionWaypoint* w = carrier_ != nullptr ? GetUnitWaypoint(carrier_, 0) : nullptr;
    return w != nullptr ? At(*w) : Point{};
  }

  int32_t Worth(uint32_t objectiveClass) const {
    return objectiveClass < kObjectiveClasses ? worth_[objectiveClass] : 0;
  }

  void Start(Entry& e, const MissionUnit& unit, uint32_t kind, int32_t worth) {
    e.lines.push_back("class " + std::to_string(TargetClass(unit, kind)));
    e.lines.push_back("side " + std::to_string(unit.side != 0 ? 1 : 0));
    if (worth > 0) e.lines.push_back("worth " + std::to_string(worth));
  }

  // The carrier at its place (a ship takes its side from flags a mission file cannot hold).
  void Carrier() {
    Entry e;
    e.name = UnitName("CARR", 0);
    e.waypoints[0] = CarrierPoint();
    entries_.push_back(std::move(e));
  }

  void Unit(const MissionUnit& unit) {
    if (unit.waypoints.empty() || InitializeCommand(&unit) == nullptr) {
      Fail("unit " + std::to_string(unit.id) + " has no Initialize command");
      return;
    }
    switch (unit.category) {
      case kCategoryAirplane:
      case kCategoryHelicopter: Flyer(unit); break;
      case kCategoryColumn: Column(unit); break;
      case kCategoryShip:
      case kCategorySam:
      case kCategoryAaa: Site(unit); break;
      case kCategoryAirbase:
      case kCategoryTarget: Buildings(unit); break;
      default: break;
    }
  }

  // ---- orders ---------------------------------------------------------------------------------

  std::string Reference(const MissionCommand& c) const {
    const uint32_t kind = c.params[1];
    if (c.params[2] == 0 || (c.params[2] == 2 && kind == 0)) return "FRND";
    if (c.params[2] == 1) return "ENMY";
    std::string code = Code(kind);
    if (kind == kKindColumn) {
      // A column is its vehicles: any vehicle of the first column's first kind.
      code.clear();
      for (const auto& u : doc_.units) {
        const MissionCommand* init = u->category == kCategoryColumn ? InitializeCommand(u.get()) : nullptr;
        for (int i = 1; init != nullptr && i <= 8 && code.empty(); ++i) {
          if (init->params[i] != 0) code = Code(init->params[i]);
        }
        if (!code.empty()) break;
      }
      if (code.empty()) return "ENMY";
      return code + "??";
    }
    const int32_t number = int32_t(c.params[3]);
    return number < 0 ? code + "??" : UnitName(code, number);
  }

  // The program lines of one order command of the family (nothing for one it has no meaning
  // for). Landings, bombings and shellings belong to the route and are written there.
  void Order(const MissionCommand& c, Family family, uint32_t category, std::vector<std::string>* out) {
    const uint32_t* p = c.params;
    switch (c.type) {
      case kCommandTakeoff:
        if (family == Family::Ground) return;
        // Clearance: the aircraft waits until it holds a base of its own.
        if (family == Family::Aircraft && (p[1] & 0xFF) != 0) out->push_back("claimbase");
        out->push_back("takeoff");
        return;
      case kCommandSetAltitude:
        // A rotorcraft holds its height above the ground; an aircraft's heights are its legs'.
        if (family != Family::Rotorcraft) return;
        out->push_back(Ranged("altitude", RotorHeight(p[1]), RotorHeight(std::max(p[1], p[2]))));
        return;
      case kCommandSetSpeed: {
        const uint32_t hi = std::max(p[1], p[2]);
        int32_t a = 0, b = 0;
        if (family == Family::Aircraft) {
          a = KnotsSpeed(Pick(kAircraftKnots, p[1])), b = KnotsSpeed(Pick(kAircraftKnots, hi));
        } else if (family == Family::Rotorcraft) {
          a = KnotsSpeed(Pick(kHelicopterKnots, p[1])), b = KnotsSpeed(Pick(kHelicopterKnots, hi));
        } else if (category == kCategoryColumn) {
          a = Clamp255(Pick(kColumnMph, p[1]) * 8.8 / 101.0);
          b = Clamp255(Pick(kColumnMph, hi) * 8.8 / 101.0);
        } else {
          return;
        }
        out->push_back(Ranged("speed", a, b));
        return;
      }
      case kCommandSetHeading:
        if (family != Family::Aircraft) return;
        out->push_back(Ranged("heading", int32_t(p[1] % 360) / 10, int32_t(std::max(p[1], p[2]) % 360) / 10));
        return;
      case kCommandExplode:
        out->push_back("destruct " + std::to_string(std::clamp(p[1], 1u, 4u)));
        return;
      case kCommandSetTimer: {
        const int32_t lo = Pick(kTimerMinutes, p[1]) * 60 + Pick(kTimerSeconds, p[3]);
        const int32_t hi = std::max(lo, Pick(kTimerMinutes, p[2]) * 60 + Pick(kTimerSeconds, p[4]));
        if (hi == 0) return;
        if (hi <= 255) {
          out->push_back(Ranged("wait", lo, hi));
        } else {
          out->push_back(Ranged("waitmin", std::max(1, (lo + 30) / 60), std::max(1, (hi + 30) / 60)));
        }
        return;
      }
      case kCommandMissionSuccessful: out->push_back("success 100"); return;
      case kCommandMissionFailed: out->push_back("failure 100"); return;
      case kCommandWaitNear: {
        const int32_t feet = Pick(kWaitNearFeet, p[4]);
        out->push_back("waitunit " + std::to_string(Clamp255((feet - 250) / 1000.0)) + " " + Reference(c));
        return;
      }
      case kCommandSetAggressiveness:
        if (family == Family::Rotorcraft) return;
        out->push_back("setskill " + std::to_string(std::min(p[1], 3u) + 1));
        return;
      case kCommandStartTargettingVehicles:
      case kCommandStopTargettingVehicles:
      case kCommandStartTargettingAa:
      case kCommandStopTargettingAa: {
        if (family != Family::Aircraft) return;
        // Attack mode: bit 0 radar sites, bit 1 other ground targets.
        const int32_t bit = c.type <= kCommandStopTargettingVehicles ? 2 : 1;
        const bool on = c.type == kCommandStartTargettingVehicles || c.type == kCommandStartTargettingAa;
        attackMode_ = on ? (attackMode_ | bit) : (attackMode_ & ~bit);
        out->push_back("attack " + std::to_string(attackMode_));
        return;
      }
      default:
        return;
    }
  }

  // The orders of a waypoint, from its `first` command on. With `legSteps` (an aircraft's),
  // a Set Altitude gives the two altitude steps of its legs from here on instead.
  void Orders(const MissionWaypoint& w, size_t first, Family family, uint32_t category,
              std::vector<std::string>* out, uint32_t* legSteps = nullptr) {
    for (size_t i = first; i < w.commands.size(); ++i) {
      const MissionCommand& c = *w.commands[i];
      if (legSteps != nullptr && c.type == kCommandSetAltitude) {
        legSteps[0] = c.params[1];
        legSteps[1] = std::max(c.params[1], c.params[2]);
        continue;
      }
      if (c.type == kCommandLand || c.type == kCommandBombWaypoint || c.type == kCommandShellWaypoint) continue;
      Order(c, family, category, out);
    }
  }

  static bool HasCommand(const MissionWaypoint& w, uint32_t type) {
    for (const auto& c : w.commands) {
      if (c->type == type) return true;
    }
    return false;
  }

  // ---- aircraft and helicopters -------------------------------------------------------------

  struct DeckSlot {
    Point at;
    int32_t queue = 0;  // launches before this one from the same catapult
    Point catapult;
  };

  // Where an aircraft starting at a base stands: on the runway or a catapult when it takes off,
  // else parked.
  Point BaseSpot(uint32_t base, bool takesOff, bool helicopter, DeckSlot* deck) {
    if (base == 1) {
      const Point c = CarrierPoint();
      const int32_t n = takesOff ? deckLaunches_++ : -1;
      if (n >= 0 && n < 2) {
        deck->catapult = Point{c.x + kCatapultX[n], kDeckHeight, c.z + kCatapultZ};
        deck->at = deck->catapult;
        return deck->at;
      }
      const int32_t spot = deckSpots_++;
      deck->at = Point{c.x + kDeckSpotX[(spot / 3) % 2], kDeckHeight, c.z + kDeckSpotZ[spot % 3]};
      if (n >= 0) {
        deck->queue = n / 2;
        deck->catapult = Point{c.x + kCatapultX[n % 2], kDeckHeight, c.z + kCatapultZ};
      }
      return deck->at;
    }
    const TheatrePlace& place = kTheatrePlaces[std::min<uint32_t>(base, kPlaceCount - 1)];
    const int32_t x = PlaceWorldX(place), z = PlaceWorldZ(place);
    if (helicopter) {
      const int32_t k = helipads_[base]++;
      return Point{x + kHelipadX + kHelipadStep * k, 0, z + kHelipadZ};
    }
    if (takesOff) {
      const int32_t k = runway_[base]++;
      return Point{x, 0, z + kRunwayQueueStart + kRunwayQueueStep * k};
    }
    const int32_t k = apron_[base]++;
    return Point{x + kApronX + kApronRowX * (k % 2), 0, z + kApronZ + kApronRowZ * (k / 2)};
  }

  double Ground(const Point& p) const { return ground_ ? std::max(0.0, ground_(p.x, p.z)) : 0.0; }

  // The highest ground along a leg, looked at every half mile.
  double GroundAlong(const Point& a, const Point& b) const {
    if (!ground_) return 0.0;
    const double dx = double(b.x) - a.x, dz = double(b.z) - a.z;
    const int steps = std::clamp(int(std::sqrt(dx * dx + dz * dz) / (2640.0 * kFoot)), 1, 400);
    double high = 0.0;
    for (int i = 0; i <= steps; ++i) {
      const double t = double(i) / steps;
      high = std::max(high, Ground(Point{int32_t(a.x + dx * t), 0, int32_t(a.z + dz * t)}));
    }
    return high;
  }

  // An altitude step flown over ground `g` feet high: feet above sea level.
  static double AboveSea(uint32_t step, double g) {
    int32_t feet = 0;
    bool aboveGround = false;
    AltitudeStep(step, &feet, &aboveGround);
    return aboveGround ? g + feet : feet;
  }

  void Flyer(const MissionUnit& unit) {
    const bool helicopter = unit.category == kCategoryHelicopter;
    const Family family = helicopter ? Family::Rotorcraft : Family::Aircraft;
    const bool player = unit.kind == kKindPlayer;
    const MissionCommand& init = *InitializeCommand(&unit);
    const uint32_t* p = init.params;
    const uint32_t base = p[1] <= 8 ? p[1] : 0;
    Entry e;
    e.name = UnitName(Code(unit.kind), unit.number < 0 ? 0 : unit.number);
    e.appearance = player ? 100 : unit.appearance;
    const MissionWaypoint& first = *unit.waypoints.front();
    const bool hasRoute = unit.waypoints.size() > 1;
    // On the ground at a base, an aircraft stays parked until a Takeoff command starts it (the
    // player takes off by hand).
    const bool takesOff = base != 0 && HasCommand(first, kCommandTakeoff);
    DeckSlot deck;
    e.waypoints[0] = base != 0 ? BaseSpot(base, takesOff, helicopter, &deck) : At(first);
    for (size_t w = 1; w < unit.waypoints.size(); ++w) e.waypoints[int(w)] = At(*unit.waypoints[w]);

    if (!player) Start(e, unit, unit.kind, Worth(unit.objectiveClass));
    else e.lines.push_back("side 1");
    if (!player && !helicopter) {
      e.lines.push_back("skill " + std::to_string(std::min(p[3], 3u) + 1));
      const char* stations = LoadoutStations(unit.kind, p[4]);
      if (p[4] != 0 && stations != nullptr && std::string(stations) != "AAAAAAAAAA") {
        e.lines.push_back(std::string("loadout ") + stations);
      }
    }
    e.lines.push_back("startwp 0");
    // Headings: the aircraft's range in the air; on a runway or a deck, along it (north).
    const uint32_t headingLo = helicopter ? p[7] : p[9], headingHi = helicopter ? p[8] : p[10];
    if (base == 0) {
      const uint32_t lo = helicopter ? p[3] : p[5], hi = std::max(lo, helicopter ? p[4] : p[6]);
      if (helicopter) {
        e.lines.push_back(Ranged("airstart", Thousands(lo), Thousands(hi)));
      } else {
        e.lines.push_back(Ranged("airstart", AirStartHeight(lo), AirStartHeight(hi)));
      }
      e.lines.push_back(Ranged("startheading", int32_t(headingLo % 360) / 10,
                               int32_t(std::max(headingLo, headingHi) % 360) / 10));
    } else if (!helicopter) {
      e.lines.push_back(takesOff || base == 1 ? "startheading 0" : "startheading 27");
    }

    // The heights of an aircraft's legs: its start's range, then each Set Altitude's from its
    // waypoint on. The waypoints lie at the middle of the leg's range, so that the aircraft
    // finds them at the height it flies.
    uint32_t steps[2] = {p[5], std::max(p[5], p[6])};
    uint32_t* legSteps = helicopter ? nullptr : steps;
    std::vector<std::string> program;
    int32_t heldLo = -1, heldHi = -1;
    auto leg = [&](size_t w, std::vector<std::string>* out) -> int32_t {
      const double g = GroundAlong(e.waypoints[int(w) - 1], e.waypoints[int(w)]);
      const int32_t lo = std::clamp(int32_t(std::ceil(AboveSea(steps[0], g) / 1000.0)), 1, 99);
      const int32_t hi = std::clamp(int32_t(std::ceil(AboveSea(steps[1], g) / 1000.0)), lo, 99);
      if (lo != heldLo || hi != heldHi) out->push_back(Ranged("altitude", lo, hi));
      heldLo = lo, heldHi = hi;
      e.waypoints[int(w)].y = (lo + hi) * 500 * kFoot;
      return 5 + (hi - lo + 1) / 2;
    };
    auto orders = [&](const MissionWaypoint& wp, size_t from, std::vector<std::string>* out) {
      Orders(wp, from, family, unit.category, out, legSteps);
    };
    attackMode_ = 0;
    orders(first, 1, &program);
    if (player) {
      // The player flies the route: its waypoints are the navigation's, at the route's heights.
      for (size_t w = 1; w < unit.waypoints.size(); ++w) {
        std::vector<std::string> ignored;
        if (!helicopter) leg(w, &ignored);
        orders(*unit.waypoints[w], 0, &ignored);
      }
      entries_.push_back(std::move(e));
      return;
    }

    const uint32_t speedLo = helicopter ? p[5] : p[7], speedHi = std::max(speedLo, helicopter ? p[6] : p[8]);
    const int32_t a = KnotsSpeed(helicopter ? Pick(kHelicopterKnots, speedLo) : Pick(kAircraftKnots, speedLo));
    const int32_t b = KnotsSpeed(helicopter ? Pick(kHelicopterKnots, speedHi) : Pick(kAircraftKnots, speedHi));
    e.lines.push_back(Ranged("speed", a, b));
    if (!helicopter) e.lines.push_back("radar 1");
    if (helicopter && base == 0) {
      e.lines.push_back(Ranged("altitude", RotorHeight(p[3]), RotorHeight(std::max(p[3], p[4]))));
    }
    if (base == 1 && takesOff && deck.queue > 0) {
      // Wait for the catapult, then taxi onto it.
      e.waypoints[kCatapultWaypoint] = deck.catapult;
      e.lines.push_back("wait " + std::to_string(std::min(255, kDeckLaunchInterval * deck.queue)));
      e.lines.push_back("taxi " + std::to_string(kCatapultWaypoint));
    }
    // In the air already, a take-off means nothing.
    if (base == 0) {
      program.erase(std::remove(program.begin(), program.end(), "takeoff"), program.end());
      program.erase(std::remove(program.begin(), program.end(), "claimbase"), program.end());
    }
    e.lines.insert(e.lines.end(), program.begin(), program.end());
    if (base != 0 && !takesOff) {
      // Parked: its route waits for a Takeoff command.
      entries_.push_back(std::move(e));
      return;
    }

    bool landed = false;
    const bool loops = hasRoute && !IsLandingWaypoint(unit.waypoints.back().get());
    if (loops) e.lines.push_back("route:");
    for (size_t w = 1; w < unit.waypoints.size() && !landed; ++w) {
      const MissionWaypoint& wp = *unit.waypoints[w];
      const std::string n = std::to_string(w);
      if (IsLandingWaypoint(&wp)) {
        landed = true;
        const MissionCommand& land = *wp.commands.front();
        e.lines.push_back("flyto " + n);
        if (helicopter) {
          e.lines.push_back("waitwp 0");
          e.lines.push_back("land");
        } else if (land.landingBase == 1) {
          // The carrier's approach starts at once, hook down.
          e.waypoints[int(w)].y = 2000 * kFoot;
          e.lines.push_back("altitude 2");
          e.lines.push_back("hook 1");
          e.lines.push_back("land");
          e.lines.push_back("waitstop");
        } else {
          // Over the field at 2,000 feet, then the landing pattern when asked for, else
          // straight in.
          const int32_t over = int32_t(std::ceil((Ground(e.waypoints[int(w)]) + 2000.0) / 1000.0));
          e.waypoints[int(w)].y = over * 1000 * kFoot;
          e.lines.push_back("altitude " + std::to_string(over));
          e.lines.push_back("waitwp 5");
          e.lines.push_back((land.params[1] & 0xFF) != 0 ? "patternhold 0" : "land");
          e.lines.push_back("waitstop");
        }
        orders(wp, 1, &e.lines);
        continue;
      }
      const int32_t near = helicopter ? 1 : leg(w, &e.lines);
      e.lines.push_back("flyto " + n);
      if (!helicopter) {
        for (const auto& c : wp.commands) {
          if (c->type != kCommandBombWaypoint || c->params[1] == 0 || c->params[1] > 25) continue;
          // Selecting the store designates the waypoint; the release follows over it.
          e.lines.push_back(std::string("select ") + char('A' + c->params[1]));
          if (c->params[2] > 0) e.lines.push_back("fire " + std::to_string(c->params[2] >= 5 ? 10 : c->params[2]));
        }
      }
      e.lines.push_back("waitwp " + std::to_string(near));
      orders(wp, 0, &e.lines);
    }
    if (loops) e.lines.push_back("goto route");
    if (!hasRoute && base == 0) {
      // With nowhere to go, it holds its height and circles its station.
      if (!helicopter) {
        const double g = Ground(e.waypoints[0]);
        const int32_t lo = std::clamp(int32_t(std::ceil(AboveSea(steps[0], g) / 1000.0)), 1, 99);
        const int32_t hi = std::clamp(int32_t(std::ceil(AboveSea(steps[1], g) / 1000.0)), lo, 99);
        e.lines.push_back(Ranged("altitude", lo, hi));
        e.waypoints[0].y = (lo + hi) * 500 * kFoot;
      }
      e.lines.push_back("flyto 0");
    }
    entries_.push_back(std::move(e));
  }

  // ---- columns, ships and sites ---------------------------------------------------------------

  // The route of a ground unit after its start, its waypoints offset by `shift`.
  void GroundRoute(const MissionUnit& unit, Entry& e) {
    std::vector<std::string> lines;
    Orders(*unit.waypoints.front(), 1, Family::Ground, unit.category, &lines);
    for (size_t w = 1; w < unit.waypoints.size(); ++w) {
      const MissionWaypoint& wp = *unit.waypoints[w];
      const std::string n = std::to_string(w);
      if (HasCommand(wp, kCommandShellWaypoint)) {
        // Shells fall on the waypoint as the column sets off toward it.
        lines.push_back("flyto " + n);
        for (int i = 0; i < 3; ++i) {
          lines.push_back("fire 0");
          lines.push_back("wait 4");
        }
      }
      lines.push_back("taxi " + n);
      Orders(wp, 0, Family::Ground, unit.category, &lines);
    }
    e.lines.insert(e.lines.end(), lines.begin(), lines.end());
  }

  void Column(const MissionUnit& unit) {
    const MissionCommand& init = *InitializeCommand(&unit);
    const MissionWaypoint& first = *unit.waypoints.front();
    // The file runs back from the first waypoint, away from the second.
    double dx = 0, dz = -1;
    if (unit.waypoints.size() > 1) {
      const MissionWaypoint& second = *unit.waypoints[1];
      const double ax = double(second.worldX) - first.worldX, az = double(second.worldZ) - first.worldZ;
      const double length = std::sqrt(ax * ax + az * az);
      if (length > 0) dx = -ax / length, dz = -az / length;
    }
    int32_t place = 0;
    for (int slot = 1; slot <= 8; ++slot) {
      const uint32_t kind = init.params[slot];
      if (kind < kKindFirstVehicle || kind > kKindLastVehicle) continue;
      Entry e;
      const std::string code = Code(kind);
      e.name = UnitName(code, vehicles_[code]++);
      e.appearance = unit.appearance;
      const int32_t ox = int32_t(std::lround(dx * kColumnSpacing * place));
      const int32_t oz = int32_t(std::lround(dz * kColumnSpacing * place));
      for (size_t w = 0; w < unit.waypoints.size(); ++w) {
        const Point at = At(*unit.waypoints[w]);
        e.waypoints[int(w)] = Point{at.x + ox, 0, at.z + oz};
      }
      Start(e, unit, kind, Worth(init.params[8 + slot]));
      e.lines.push_back("skill 2");
      e.lines.push_back("startwp 0");
      if (kind == kKindZsu23) e.lines.push_back("radar 1");  // its gun's radar
      GroundRoute(unit, e);
      entries_.push_back(std::move(e));
      ++place;
    }
  }

  void Site(const MissionUnit& unit) {
    Entry e;
    const int32_t number = unit.number < 0 ? 0 : unit.number;
    e.name = UnitName(Code(unit.kind), unit.category == kCategoryAaa ? kFirstMissionAaaNumber + number : number);
    e.appearance = unit.appearance;
    for (size_t w = 0; w < unit.waypoints.size(); ++w) e.waypoints[int(w)] = At(*unit.waypoints[w]);
    Start(e, unit, unit.kind, Worth(unit.objectiveClass));
    const bool experienced = unit.category == kCategorySam && (InitializeCommand(&unit)->params[1] & 0xFF) != 0;
    e.lines.push_back(experienced ? "skill 4" : "skill 2");
    e.lines.push_back("startwp 0");
    if (unit.category != kCategoryShip || unit.kind != kKindFreighter) e.lines.push_back("radar 1");
    GroundRoute(unit, e);
    if (experienced) {
      // Experienced crews switch their radar off now and then, so as not to be found.
      e.lines.push_back("watch:");
      e.lines.push_back("wait 20 40");
      e.lines.push_back("radar 0");
      e.lines.push_back("wait 5 15");
      e.lines.push_back("radar 1");
      e.lines.push_back("goto watch");
    }
    entries_.push_back(std::move(e));
  }

  // An airbase or a bridge that is an objective: its buildings, each an item of its class.
  void Buildings(const MissionUnit& unit) {
    const int32_t worth = Worth(unit.objectiveClass);
    const uint32_t place = GetTargetPlace(&unit);
    if (worth == 0 || place == 0 || place >= uint32_t(kPlaceCount)) return;
    const TheatrePlace& p = kTheatrePlaces[place];
    if (p.type != PlaceType::Airbase && p.type != PlaceType::Bridge) return;
    for (const std::string& item : PlaceItems(p)) {
      if (item.size() != 6) continue;
      Entry e;
      e.name = item.substr(0, 4) + "-" + item.substr(4);
      Start(e, unit, unit.kind, worth);
      entries_.push_back(std::move(e));
    }
  }

  const MissionDocument& doc_;
  const GroundHeightFeet& ground_;
  std::string* error_;
  bool ok_ = true;
  int32_t worth_[kObjectiveClasses] = {};
  const MissionUnit* carrier_ = nullptr;
  std::vector<Entry> entries_;
  std::map<std::string, int32_t> vehicles_;
  std::map<uint32_t, int32_t> runway_, apron_, helipads_;
  int32_t deckLaunches_ = 0, deckSpots_ = 0;
  int32_t attackMode_ = 0;
};

}  // namespace

bool WriteMissionFlightText(const MissionDocument& doc, const GroundHeightFeet& ground,
                            std::string* text, std::string* error) {
  std::string scratch;
  Writer writer(doc, ground, error != nullptr ? error : &scratch);
  return writer.Write(text);
}

bool BuildMissionFlightTable(const MissionDocument& doc, const GroundHeightFeet& ground,
                             UnitTable* table, std::string* error) {
  *table = UnitTable{};
  if (doc.units.empty()) return true;
  std::string text;
  if (!WriteMissionFlightText(doc, ground, &text, error)) return false;
  return AssembleMissionText(text, table, error);
}
