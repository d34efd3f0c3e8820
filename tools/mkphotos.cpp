// mkphotos <list> <game folder> <bitmap folder>: makes the mission editor's photographs. Each
// unit kind is photographed by the game's own software renderer from its own model, standing in
// the theatre as the flight draws it: an aircraft in the air over the carrier's sea with the sky
// behind, a ship under way, a vehicle or missile site on open ground; the sun behind the
// camera's shoulder, framed like a recognition photograph. The airbases and the target areas
// are seen from the air with their buildings (the theatre's database and the mission databases
// that hold a place's objects), the target areas as captioned reconnaissance prints. The list
// (data/editor/photos.txt) says what is taken and how; every picture is written as the BITMAP
// resource <id>.bmp. The same data gives the same pictures.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_output.h"
#include "graphics/camera_rigs.h"
#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"
#include "graphics/model_renderer.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_map.h"
#include "graphics/terrain_query.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "graphics/world_scene.h"
#include "host/host.h"
#include "picture_writer.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/draw_port.h"
#include "platform/fixed_math.h"
#include "platform/text_fonts.h"
#include "editor/place_table.h"

namespace {

constexpr int32_t kRenderWidth = 640, kRenderHeight = 480;
// The Info tab's two frames: the unit's photograph and the place's picture.
constexpr int32_t kPhotoWidth = 182, kPhotoHeight = 86;
constexpr int32_t kPlaceWidth = 192, kPlaceHeight = 250;
constexpr int32_t kCaptionHeight = 17;
constexpr double kPi = 3.14159265358979323846;
constexpr double kUnitsPerFoot = 120.0;
constexpr int32_t kCell = 1 << 21;  // a terrain cell in world units
// An airplane's polygon groups of its gear legs and doors.
constexpr int32_t kGroupNoseGear = 100, kGroupLeftGear = 101, kGroupRightGear = 102,
                  kGroupGearDoors = 114;

bool Fail(const std::string& what) {
  std::fprintf(stderr, "mkphotos: %s\n", what.c_str());
  return false;
}

enum class Shot { Unit, Base, Place };

struct Entry {
  Shot shot = Shot::Unit;
  uint32_t id = 0;
  std::string database;
  std::string setting;
  double bearing = 0, elevation = 0, zoom = 1;
  int32_t hour = 12;
  int32_t place = 0;  // for land and site units: the place they stand near
  int32_t like = 0;   // for a place without buildings of its own: whose buildings stand in
  int32_t line = 0;
};

bool ReadList(const std::string& path, std::vector<Entry>* out) {
  std::ifstream in(path);
  if (!in) return Fail("no list " + path);
  std::string text;
  int32_t line = 0, near = 0;
  while (std::getline(in, text)) {
    ++line;
    if (const size_t hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::istringstream fields(text);
    std::string word;
    if (!(fields >> word)) continue;
    Entry e;
    e.line = line;
    const std::string where = path + ":" + std::to_string(line);
    if (word == "near") {
      if (!(fields >> near) || near < 1 || near >= kPlaceCount) return Fail(where + ": bad place");
      continue;
    }
    if (word == "unit") {
      e.shot = Shot::Unit;
      if (!(fields >> e.id >> e.database >> e.setting >> e.bearing >> e.elevation >> e.hour)) {
        return Fail(where + ": a unit line needs id, database, setting, bearing, elevation, hour");
      }
      if (!(fields >> e.zoom)) e.zoom = 1;
      if (e.setting != "air" && e.setting != "heli" && e.setting != "sea" && e.setting != "land" &&
          e.setting != "site") {
        return Fail(where + ": unknown setting " + e.setting);
      }
      if ((e.setting == "land" || e.setting == "site") && near == 0) {
        return Fail(where + ": a land unit needs a `near` place before it");
      }
      if (e.database.empty() || e.database.size() > 8 || e.hour < 6 || e.hour > 18 ||
          e.zoom < 0.2 || e.zoom > 5) {
        return Fail(where + ": bad database name, hour or zoom");
      }
      e.place = near;
    } else if (word == "base" || word == "place") {
      e.shot = word == "base" ? Shot::Base : Shot::Place;
      if (!(fields >> e.id >> e.place) || e.place < 1 || e.place >= kPlaceCount) {
        return Fail(where + ": a " + word + " line needs an id and a place number");
      }
      if (fields >> e.like && (e.like < 1 || e.like >= kPlaceCount || e.like == e.place)) {
        return Fail(where + ": bad place whose buildings stand in");
      }
      if (e.shot == Shot::Base && kTheatrePlaces[e.place].type != PlaceType::Airbase) {
        return Fail(where + ": place " + std::to_string(e.place) + " is not an airbase");
      }
    } else {
      return Fail(where + ": unknown line " + word);
    }
    if (e.id == 0 || e.id > 65535) return Fail(where + ": bad picture id");
    for (const Entry& other : *out) {
      if (other.id == e.id) return Fail(where + ": picture " + std::to_string(e.id) + " twice");
    }
    out->push_back(e);
  }
  return true;
}

uint16_t ToAngle(double radians) {
  return uint16_t(int32_t(std::lround(radians / (2 * kPi) * 65536.0)) & 0xFFFF);
}
double Radians(double degrees) { return degrees * kPi / 180.0; }

// ---------------------------------------------------------------------------------------------
// Pictures

struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0x00RRGGBB, rows from the top
  uint32_t& at(int32_t x, int32_t y) { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

// A rectangle of the rendered screen averaged down to the picture's size (which also smooths
// the polygons' edges): each output pixel is the mean of the screen pixels it covers, weighted
// by how much of each it covers.
Picture Shrink(const std::vector<uint32_t>& screen, double left, double top, double width,
               double height, int32_t outWidth, int32_t outHeight) {
  Picture out;
  out.width = outWidth;
  out.height = outHeight;
  out.rgb.resize(size_t(outWidth) * size_t(outHeight));
  const double sx = width / outWidth, sy = height / outHeight;
  for (int32_t y = 0; y < outHeight; ++y) {
    const double y0 = top + y * sy, y1 = y0 + sy;
    for (int32_t x = 0; x < outWidth; ++x) {
      const double x0 = left + x * sx, x1 = x0 + sx;
      double sum[3] = {0, 0, 0}, weight = 0;
      for (int32_t yy = int32_t(std::floor(y0)); yy < int32_t(std::ceil(y1)); ++yy) {
        const double wy = std::min(y1, double(yy + 1)) - std::max(y0, double(yy));
        const int32_t cy = std::clamp(yy, 0, kRenderHeight - 1);
        for (int32_t xx = int32_t(std::floor(x0)); xx < int32_t(std::ceil(x1)); ++xx) {
          const double w = wy * (std::min(x1, double(xx + 1)) - std::max(x0, double(xx)));
          const uint32_t p = screen[size_t(cy) * kRenderWidth + size_t(std::clamp(xx, 0, kRenderWidth - 1))];
          sum[0] += w * double((p >> 16) & 255);
          sum[1] += w * double((p >> 8) & 255);
          sum[2] += w * double(p & 255);
          weight += w;
        }
      }
      uint32_t p = 0;
      for (int c = 0; c < 3; ++c) p = p << 8 | uint32_t(std::clamp(std::lround(sum[c] / weight), 0L, 255L));
      out.at(x, y) = p;
    }
  }
  return out;
}

// The print: a touch more contrast and warmth than the renderer's flat shades, the corners a
// little darker and a fine grain (from a hash of the pixel's place, so the same every time),
// as a photograph of the time came back from the laboratory. The grain also keeps the smooth
// shades from banding in the picture's 256 colours.
void Develop(Picture* p, double vignette) {
  const double cx = (p->width - 1) / 2.0, cy = (p->height - 1) / 2.0;
  const double reach = std::hypot(cx, cy);
  for (int32_t y = 0; y < p->height; ++y) {
    for (int32_t x = 0; x < p->width; ++x) {
      uint32_t& px = p->at(x, y);
      double c[3] = {double((px >> 16) & 255), double((px >> 8) & 255), double(px & 255)};
      const double grey = 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
      const double r = std::hypot(x - cx, y - cy) / reach;
      const double shade = 1.0 - vignette * r * r;
      const double warm[3] = {1.03, 1.0, 0.95};
      uint32_t hash = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
      hash = (hash ^ (hash >> 13)) * 1274126177u;
      const double grain = double((hash >> 16) & 255) / 255.0 * 7.0 - 3.5;
      uint32_t out = 0;
      for (int i = 0; i < 3; ++i) {
        double v = grey + (c[i] - grey) * 0.92;       // slightly muted colour
        v = 255.0 * std::pow(std::max(v, 0.0) / 255.0, 0.82);  // the shadows opened up
        v = (v - 128.0) * 1.08 + 128.0;               // a little more contrast
        v = v * warm[i] * shade + grain;
        out = out << 8 | uint32_t(std::clamp(std::lround(v), 0L, 255L));
      }
      px = out;
    }
  }
}

// Text in the typewriter face (id 1) on the picture, at (x, y) of its top.
void Caption(Picture* p, const char* text, int32_t x, int32_t y, int32_t pixels, bool bold,
             RgbColour ink, bool right) {
  const int font = FindOrCreateFont(1, -pixels, bold);
  if (font == 0) return;
  const size_t n = std::strlen(text);
  if (right) x -= TextRunWidth(font, text, n);
  DrawTarget target;
  target.pixels32 = p->rgb.data();
  target.width = p->width;
  target.height = p->height;
  target.pitch = p->width;
  gOverrideDc = &target;
  {
    DrawContext dc;
    DrawTextRun(dc, font, text, n, x, y, nullptr, true, ink, gColourBlack);
  }
  gOverrideDc = nullptr;
}

// The picture in 256 colours of its own, as the game's pictures are kept: the colours are cut
// into boxes (the box with the widest spread of one channel split at its median, until there
// are 256), each box's mean is a palette entry and its pixels take that entry.
std::vector<uint8_t> QuantiseMedianCut(const Picture& p, std::vector<PaletteColour>* palette) {
  const size_t n = p.rgb.size();
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = uint32_t(i);
  auto channel = [&](uint32_t pixel, int c) { return int32_t((p.rgb[pixel] >> (16 - 8 * c)) & 255); };
  struct Box {
    size_t begin, end;
    int32_t spread, axis;
  };
  auto measure = [&](Box& b) {
    int32_t low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    for (size_t i = b.begin; i < b.end; ++i) {
      for (int c = 0; c < 3; ++c) {
        low[c] = std::min(low[c], channel(order[i], c));
        high[c] = std::max(high[c], channel(order[i], c));
      }
    }
    b.spread = -1;
    for (int c = 0; c < 3; ++c) {
      if (high[c] - low[c] > b.spread) {
        b.spread = high[c] - low[c];
        b.axis = c;
      }
    }
  };
  std::vector<Box> boxes{{0, n, 0, 0}};
  measure(boxes[0]);
  while (boxes.size() < 256) {
    size_t widest = 0;
    for (size_t i = 1; i < boxes.size(); ++i) {
      if (boxes[i].spread > boxes[widest].spread) widest = i;
    }
    Box& b = boxes[widest];
    if (b.spread <= 0 || b.end - b.begin < 2) break;
    const int axis = b.axis;
    const size_t middle = b.begin + (b.end - b.begin) / 2;
    std::nth_element(order.begin() + ptrdiff_t(b.begin), order.begin() + ptrdiff_t(middle),
                     order.begin() + ptrdiff_t(b.end), [&](uint32_t x, uint32_t y) {
                       const int32_t cx = channel(x, axis), cy = channel(y, axis);
                       return cx != cy ? cx < cy : x < y;
                     });
    Box upper{middle, b.end, 0, 0};
    b.end = middle;
    measure(b);
    measure(upper);
    boxes.push_back(upper);
  }
  std::vector<uint8_t> indices(n, 0);
  palette->clear();
  for (size_t k = 0; k < boxes.size(); ++k) {
    uint64_t sum[3] = {0, 0, 0};
    for (size_t i = boxes[k].begin; i < boxes[k].end; ++i) {
      for (int c = 0; c < 3; ++c) sum[c] += uint64_t(channel(order[i], c));
      indices[order[i]] = uint8_t(k);
    }
    const uint64_t count = std::max<uint64_t>(1, boxes[k].end - boxes[k].begin);
    palette->push_back(PaletteColour{uint8_t((sum[0] + count / 2) / count), uint8_t((sum[1] + count / 2) / count),
                                     uint8_t((sum[2] + count / 2) / count)});
  }
  return indices;
}

bool WritePicture(const Picture& p, const std::string& folder, uint32_t id) {
  const std::string path = folder + "/" + std::to_string(id) + ".bmp";
  std::string error;
  std::vector<PaletteColour> palette;
  const std::vector<uint8_t> indices = QuantiseMedianCut(p, &palette);
  // A bitmap resource is the DIB alone, without a file header.
  return WriteBinaryFile(path, EncodeDib8(indices, p.width, p.height, palette), &error) ||
         Fail(error);
}

// ---------------------------------------------------------------------------------------------
// The camera and the renderer

struct Camera {
  View3D* view = nullptr;
  Viewport* viewport = nullptr;
};

// Camera slot 0 at `eye` looking at `target`, `fovDegrees` across the screen's width.
void Aim(Camera& c, const Vector3& eye, const Vector3& target, double fovDegrees) {
  const double dx = double(target.x) - eye.x, dy = double(target.y) - eye.y,
               dz = double(target.z) - eye.z;
  SetViewFieldOfView(c.view, int32_t(std::lround(fovDegrees / 360.0 * 65536.0)));
  SetViewPosition(c.view, eye);
  SetViewAngles(c.view, Angles3{0, ToAngle(std::atan2(dy, std::hypot(dx, dz))), ToAngle(std::atan2(dx, dz))});
}

// The scene from camera slot 0, as the flight draws it, read back from the screen.
bool RenderScene(Camera& c, int32_t hour, int32_t minute, bool clouds, std::vector<uint32_t>* screen) {
  SetVisibility(clouds ? 16 : 0, 14);
  ResetTimeOfDay(int16_t(hour), int16_t(minute), 0);
  SetSceneCamera(c.view->position);
  ResetWorldScene();
  // A few passes let the scene file every model near the camera and settle its light.
  for (int pass = 0; pass < 4; ++pass) {
    UpdateWorldScene();
    RenderSceneSoftware(0);
    ScanPolygonList(c.viewport, gPolygonCommandBuffer);
    FlushViewport(c.viewport);
  }
  int w = 0, h = 0;
  host::CaptureScreen(screen, &w, &h);
  return (w == kRenderWidth && h == kRenderHeight) || Fail("the rendered picture has the wrong size");
}

// Direction towards the sun at that hour, as a heading (radians, 0 north, east positive).
double SunHeading(int32_t hour, int32_t minute) {
  int16_t d[3] = {0, 0, 0};
  SunDirectionAt(hour * 3600 + minute * 60, d);
  if (d[0] == 0 && d[2] == 0) return 0;
  return std::atan2(double(d[0]), double(d[2]));
}

int32_t GroundHeight(int32_t x, int32_t z) {
  return GetTerrainHeightUnderPoint(Vector3{x, 0, z});
}

// A spot of open, level land near (x, z): the first on a widening spiral whose ground varies by
// less than a few feet across `radius` and that is not water.
Vector3 LevelGround(int32_t x, int32_t z, int32_t radius) {
  const int32_t step = std::max(radius, 2400);
  for (int32_t ring = 0; ring < 40; ++ring) {
    const int32_t count = ring == 0 ? 1 : ring * 8;
    for (int32_t i = 0; i < count; ++i) {
      const double a = 2 * kPi * i / count;
      const int32_t px = x + int32_t(std::lround(std::cos(a) * ring * step));
      const int32_t pz = z + int32_t(std::lround(std::sin(a) * ring * step));
      int32_t low = 1 << 30, high = -(1 << 30);
      bool wet = false;
      for (int32_t s = 0; s < 9; ++s) {
        const int32_t sx = px + (s % 3 - 1) * radius * 2, sz = pz + (s / 3 - 1) * radius * 2;
        const int32_t h = GroundHeight(sx, sz);
        wet |= gHeightQueryRawHeight <= 20 * 120;
        low = std::min(low, h);
        high = std::max(high, h);
      }
      if (!wet && high - low < 4 * 120) return Vector3{px, GroundHeight(px, pz), pz};
    }
  }
  return Vector3{x, GroundHeight(x, z), z};
}

// ---------------------------------------------------------------------------------------------
// Units

// The parts of a unit that the flight shows in the software renderer: its hull or body, a gun
// vehicle's turret and the parts set round it (towers, a missile site's radar and launchers);
// not the wakes, shadows, wrecks, seats, hidden markers or the 3D cards' versions. The body
// comes first.
std::vector<Model*> VisibleParts(const ObjectDatabase* db, const Entry& e) {
  std::vector<Model*> parts;
  for (Model* m = db->firstModel; m != nullptr; m = m->next) {
    char name[kModelNameLength + 1] = {};
    std::memcpy(name, m->name, kModelNameLength);
    const std::string n = name;
    if (n == e.database) {
      parts.insert(parts.begin(), m);
      continue;
    }
    // A gun vehicle's turret rides on its hull (the flight shows it from the start).
    if (n == e.database + "a") {
      parts.push_back(m);
      continue;
    }
    if (m->flags & (kModelInactive | kModelHidden)) continue;
    if (e.setting == "air" || e.setting == "heli" || e.setting == "land") continue;  // the body alone
    if (n.find("WAK") != std::string::npos || n == "CMET2") continue;
    if (n.size() > 2 && n.compare(n.size() - 2, 2, "P3") == 0) continue;
    parts.push_back(m);
  }
  return parts;
}

bool PhotographUnit(Camera& cam, const Entry& e, Picture* out) {
  if (LoadObjectDatabase(e.database.c_str()) != 1) return Fail("no database " + e.database);
  ObjectDatabase* db = gObjectDatabases;
  std::vector<Model*> parts = VisibleParts(db, e);
  if (parts.empty() || !ModelNameEquals(parts[0], e.database.c_str())) {
    UnloadObjectDatabase(db);
    return Fail("database " + e.database + " has no model " + e.database);
  }
  Model* body = parts[0];
  // The parts' places round the body, as the database holds them.
  std::vector<Vector3> offsets;
  for (Model* m : parts) {
    offsets.push_back(Vector3{m->position.x - body->position.x, m->position.y - body->position.y,
                              m->position.z - body->position.z});
  }
  const TheatrePlace& carrierSea = kTheatrePlaces[1];
  const double sun = SunHeading(e.hour, 0);
  // The camera stands between the sun and the unit, a little to one side.
  const double cameraHeading = sun + Radians(25);
  const double unitHeading = cameraHeading - Radians(e.bearing);
  // An airplane banks towards the camera, so that the picture shows its wings' shape against
  // the sky; a helicopter a little.
  const double bank = e.setting == "air" ? 24.0 : e.setting == "heli" ? 8.0 : 0.0;
  const Angles3 attitude{ToAngle(Radians(e.bearing >= 0 ? -bank : bank)), 0, ToAngle(unitHeading)};

  Vector3 anchor{0, 0, 0};
  int32_t radius = body->radius;
  const bool flying = e.setting == "air" || e.setting == "heli";
  if (flying || e.setting == "sea") {
    // Two cells out from the carrier, where the sea is open.
    anchor.x = PlaceWorldX(carrierSea) + 2 * kCell + int32_t(e.id % 7) * kCell / 8;
    anchor.z = PlaceWorldZ(carrierSea) - kCell;
    anchor.y = flying ? int32_t(2500 * kUnitsPerFoot) : 0;
  } else {
    const TheatrePlace& near = kTheatrePlaces[e.place];
    // Off to one side of the place, clear of its buildings and runways.
    const double away = Radians(double(e.id % 12) * 30.0);
    const int32_t x = PlaceWorldX(near) + int32_t(std::cos(away) * 0.9 * kCell);
    const int32_t z = PlaceWorldZ(near) + int32_t(std::sin(away) * 0.9 * kCell);
    int32_t extent = radius;
    if (e.setting == "site") {
      for (const Vector3& o : offsets) extent = std::max(extent, int32_t(std::hypot(double(o.x), double(o.z))) + radius);
    }
    anchor = LevelGround(x, z, extent);
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    Model* m = parts[i];
    Vector3 turned{0, 0, 0};
    InverseRotateVectorScaled(&turned, offsets[i], attitude);
    Vector3 at{anchor.x + turned.x, anchor.y + turned.y, anchor.z + turned.z};
    const bool turret = i > 0 && ModelNameEquals(m, (e.database + "a").c_str());
    if (turret) {
      // On the hull where the hull now stands.
      at = Vector3{parts[0]->position.x + turned.x, parts[0]->position.y + turned.y,
                   parts[0]->position.z + turned.z};
      SetModelPosition(m, at);
    } else if (e.setting == "land" || e.setting == "site") {
      SetModelPositionOnGround(m, nullptr, at);
    } else {
      SetModelPosition(m, at);
    }
    SetModelOrientation(m, &attitude);
    m->flags &= uint16_t(~kModelInactive);
  }
  // What the picture frames: the whole unit, or at a missile site the launcher nearest the
  // camera (the radar stands behind it).
  std::vector<Model*> framed = parts;
  if (e.setting == "site") {
    Model* launcher = nullptr;
    double nearest = -1e18;
    for (Model* m : parts) {
      if (m == body || m->flags & kModelInactive) continue;
      const double toward = (double(m->position.x) - anchor.x) * std::sin(cameraHeading) +
                            (double(m->position.z) - anchor.z) * std::cos(cameraHeading);
      if (toward > nearest) {
        nearest = toward;
        launcher = m;
      }
    }
    if (launcher != nullptr) framed = {launcher};
  }
  for (Model* m : parts) {
    if (e.setting == "air") {
      // An airplane in flight has its gear (and the gear's doors) up.
      for (Model* lod = m; lod != nullptr; lod = lod->firstSubModel) {
        for (const int32_t group : {kGroupNoseGear, kGroupLeftGear, kGroupRightGear, kGroupGearDoors}) {
          HidePolygonGroup(lod, group);
        }
      }
    }
    if (e.setting == "sea") {
      // Wakes and foam take the sea's colour with white in it, as the flight paints them.
      const uint32_t water = GetWaterColour();
      SetGroupColourWords(m, BlendColours(water, 0xFFFFFFFFu, 40), 100);
      SetGroupColourWords(m, BlendColours(water, 0xFFFFFFFFu, 90), 101);
    }
    RefileModelInScene(m);
  }

  // The model's points where they stand, and the camera pulled back until they all fit the
  // photograph's frame with a margin.
  std::vector<Vector3> points;
  for (const Model* m : framed) {
    const VertexSet* vs = m->vertexSet;
    if (vs == nullptr || vs->vertices == nullptr) continue;
    for (uint16_t i = 0; i < vs->count; ++i) {
      const Vector3 v{vs->vertices[i].x, vs->vertices[i].y, vs->vertices[i].z};
      Vector3 w{0, 0, 0};
      InverseRotateVectorScaled(&w, v, attitude);
      points.push_back(Vector3{m->position.x + w.x, m->position.y + w.y, m->position.z + w.z});
    }
  }
  if (points.empty()) points.push_back(body->position);
  double low[3] = {1e18, 1e18, 1e18}, high[3] = {-1e18, -1e18, -1e18};
  for (const Vector3& p : points) {
    const double c[3] = {double(p.x), double(p.y), double(p.z)};
    for (int i = 0; i < 3; ++i) {
      low[i] = std::min(low[i], c[i]);
      high[i] = std::max(high[i], c[i]);
    }
  }
  const double centre[3] = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
  const double fov = flying ? 26.0 : 30.0;
  const double up = Radians(e.elevation);
  const double f[3] = {-std::sin(cameraHeading) * std::cos(up), -std::sin(up),
                       -std::cos(cameraHeading) * std::cos(up)};
  const double r[3] = {std::cos(cameraHeading), 0, -std::sin(cameraHeading)};
  const double u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
  const double fill = std::min(0.95, 0.72 * e.zoom);
  const double tanH = std::tan(Radians(fov / 2)) * fill;
  const double tanV = std::tan(Radians(fov / 2)) * kPhotoHeight / kPhotoWidth * fill;
  double distance = 0;
  for (const Vector3& p : points) {
    const double rel[3] = {p.x - centre[0], p.y - centre[1], p.z - centre[2]};
    const double x = rel[0] * r[0] + rel[1] * r[1] + rel[2] * r[2];
    const double y = rel[0] * u[0] + rel[1] * u[1] + rel[2] * u[2];
    const double z = rel[0] * f[0] + rel[1] * f[1] + rel[2] * f[2];
    distance = std::max({distance, std::abs(x) / tanH - z, std::abs(y) / tanV - z});
  }
  distance = std::max(distance, 2.0 * radius);
  const Vector3 target{int32_t(std::lround(centre[0])), int32_t(std::lround(centre[1])),
                       int32_t(std::lround(centre[2]))};
  const Vector3 eye{target.x - int32_t(std::lround(f[0] * distance)),
                    target.y - int32_t(std::lround(f[1] * distance)),
                    target.z - int32_t(std::lround(f[2] * distance))};
  Aim(cam, eye, target, fov);
  std::vector<uint32_t> screen;
  const bool ok = RenderScene(cam, e.hour, 0, true, &screen);
  for (Model* m : parts) RemoveModelFromScene(m);
  for (Model* m = db->firstModel; m != nullptr; m = m->next) {
    if (m->flags & kModelInSceneGrid) RemoveModelFromScene(m);
  }
  UnloadObjectDatabase(db);
  if (!ok) return false;
  const double cropHeight = double(kRenderWidth) * kPhotoHeight / kPhotoWidth;
  *out = Shrink(screen, 0, (kRenderHeight - cropHeight) / 2, kRenderWidth, cropHeight, kPhotoWidth,
                kPhotoHeight);
  Develop(out, 0.22);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Places

// The item names of a place, and whether a model is one of them.
bool IsPlaceItem(const TheatrePlace& place, const Model* m) {
  for (const std::string& item : PlaceItems(place)) {
    if (ModelNameEquals(m, item.c_str())) return true;
  }
  return false;
}

double Distance2(const Model* m, int32_t x, int32_t z) {
  return std::hypot(double(m->position.x) - x, double(m->position.z) - z);
}

// The mission database that holds the place's buildings: the one with the most of its items
// within two cells of it. 0 when none does.
int32_t FindPlaceDatabase(const TheatrePlace& place) {
  int32_t best = 0, bestCount = 0;
  for (int32_t number = 200; number < 300; ++number) {
    if (LoadNumberedDatabase("MDB000", number) != 1) continue;
    ObjectDatabase* db = gObjectDatabases;
    int32_t count = 0;
    for (Model* m = db->firstModel; m != nullptr; m = m->next) {
      count += IsPlaceItem(place, m) && Distance2(m, PlaceWorldX(place), PlaceWorldZ(place)) < 2.0 * kCell;
    }
    for (Model* m = db->firstModel; m != nullptr; m = m->next) {
      if (m->flags & kModelInSceneGrid) RemoveModelFromScene(m);
    }
    UnloadObjectDatabase(db);
    if (count > bestCount) {
      best = number;
      bestCount = count;
    }
  }
  return best;
}

// How far the objects of `items`' kind reach from the place's centre (world units), at least
// `least`.
int32_t PlaceExtent(const TheatrePlace& place, const TheatrePlace& items, int32_t least) {
  double reach = least;
  for (ObjectDatabase* db = gObjectDatabases; db != nullptr; db = db->next) {
    for (Model* m = db->firstModel; m != nullptr; m = m->next) {
      if (m->flags & (kModelInactive | kModelHidden)) continue;
      const double d = Distance2(m, PlaceWorldX(place), PlaceWorldZ(place));
      if (d < 1.2 * kCell && IsPlaceItem(items, m)) {
        reach = std::max(reach, std::min(d + m->radius, 0.9 * kCell));
      }
    }
  }
  return int32_t(reach);
}

std::string Upper(const char* text) {
  std::string s = text;
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

// A copy of the database that holds the buildings of `like` (a mission's, or the theatre's for
// an airbase), its buildings moved to stand at `place` on the ground there and every other
// model of it left out of the picture. Null when there is none.
ObjectDatabase* BorrowBuildings(const TheatrePlace& place, const TheatrePlace& like) {
  int32_t loaded = 0;
  if (like.type == PlaceType::Airbase) {
    loaded = LoadNumberedDatabase("TDB000", 200);
  } else if (const int32_t number = FindPlaceDatabase(like); number != 0) {
    loaded = LoadNumberedDatabase("MDB000", number);
  }
  if (loaded != 1) return nullptr;
  ObjectDatabase* db = gObjectDatabases;
  const int32_t dx = PlaceWorldX(place) - PlaceWorldX(like), dz = PlaceWorldZ(place) - PlaceWorldZ(like);
  for (Model* m = db->firstModel; m != nullptr; m = m->next) {
    if (m->flags & kModelInSceneGrid) RemoveModelFromScene(m);
    if ((m->flags & (kModelInactive | kModelHidden)) || Distance2(m, PlaceWorldX(like), PlaceWorldZ(like)) > 1.2 * kCell) {
      m->flags |= kModelInactive;
      continue;
    }
    SetModelPositionOnGround(m, nullptr, Vector3{m->position.x + dx, 0, m->position.z + dz});
    RefileModelInScene(m);
  }
  return db;
}

bool PhotographPlace(Camera& cam, const Entry& e, Picture* out) {
  const TheatrePlace& place = kTheatrePlaces[e.place];
  const TheatrePlace& items = kTheatrePlaces[e.like != 0 ? e.like : e.place];
  ObjectDatabase* mission = nullptr;
  if (e.like != 0) {
    mission = BorrowBuildings(place, items);
    if (mission == nullptr) return Fail("no buildings of " + std::string(items.name) + " to borrow");
  } else if (place.type != PlaceType::Airbase) {
    if (const int32_t number = FindPlaceDatabase(place); number != 0) {
      if (LoadNumberedDatabase("MDB000", number) == 1) mission = gObjectDatabases;
    }
  }
  const int32_t x = PlaceWorldX(place), z = PlaceWorldZ(place);
  const int32_t ground = std::max(0, GroundHeight(x, z));
  const int32_t hour = 10 + int32_t(e.id % 5);
  const double sun = SunHeading(hour, 30);
  Vector3 eye{}, target{x, ground, z};
  double fov = 0;
  if (e.shot == Shot::Base) {
    // An oblique view across the field from the sun's side, the land beyond it and the sky
    // along the top.
    fov = 40;
    const double distance = 0.2 * kCell, up = Radians(7);
    const double h = sun + Radians(15);
    eye = Vector3{x + int32_t(std::sin(h) * std::cos(up) * distance), ground + int32_t(std::sin(up) * distance),
                  z + int32_t(std::cos(h) * std::cos(up) * distance)};
    target.y += int32_t(distance * 0.06);
  } else {
    // Looking steeply down, from the sun's side so that the shadows fall away.
    fov = 50;
    // A place whose buildings the theatre does not hold is shown with the land round it.
    const int32_t least = items.type == PlaceType::Airbase ? 2600 * 120 : mission != nullptr ? 700 * 120 : 5000 * 120;
    const int32_t extent = PlaceExtent(place, items, least);
    const double cropFov = 2 * std::atan(std::tan(Radians(fov / 2)) * kPlaceWidth / (kPlaceHeight * 4.0 / 3.0));
    const double distance = extent / (0.8 * std::tan(cropFov / 2));
    const double up = Radians(64);
    const double h = sun + Radians(10);
    eye = Vector3{x + int32_t(std::sin(h) * std::cos(up) * distance), ground + int32_t(std::sin(up) * distance),
                  z + int32_t(std::cos(h) * std::cos(up) * distance)};
  }
  Aim(cam, eye, target, fov);
  std::vector<uint32_t> screen;
  // No cloud between the reconnaissance camera and the ground.
  const bool ok = RenderScene(cam, hour, 30, false, &screen);
  if (mission != nullptr) {
    for (Model* m = mission->firstModel; m != nullptr; m = m->next) {
      if (m->flags & kModelInSceneGrid) RemoveModelFromScene(m);
    }
    UnloadObjectDatabase(mission);
  }
  if (!ok) return false;
  if (e.shot == Shot::Base) {
    const double cropHeight = double(kRenderWidth) * kPhotoHeight / kPhotoWidth;
    *out = Shrink(screen, 0, (kRenderHeight - cropHeight) / 2, kRenderWidth, cropHeight, kPhotoWidth,
                  kPhotoHeight);
    Develop(out, 0.22);
    return true;
  }
  // A print of the frame's middle, with the place's name and the frame number under it.
  const int32_t imageHeight = kPlaceHeight - kCaptionHeight;
  const double cropWidth = double(kRenderHeight) * kPlaceWidth / imageHeight;
  Picture image = Shrink(screen, (kRenderWidth - cropWidth) / 2, 0, cropWidth, kRenderHeight,
                         kPlaceWidth, imageHeight);
  Develop(&image, 0.3);
  out->width = kPlaceWidth;
  out->height = kPlaceHeight;
  out->rgb.assign(size_t(kPlaceWidth) * kPlaceHeight, 0x1A1C1Du);
  for (int32_t y = 0; y < imageHeight; ++y) {
    for (int32_t xx = 0; xx < kPlaceWidth; ++xx) out->at(xx, y) = image.at(xx, y);
  }
  // Registration marks in the corners of the frame, as the reconnaissance camera prints them.
  for (int32_t i = 0; i < 9; ++i) {
    for (const auto& [cx, cy, dx, dy] : {std::array<int32_t, 4>{4, 4, 1, 1},
                                         std::array<int32_t, 4>{kPlaceWidth - 5, 4, -1, 1},
                                         std::array<int32_t, 4>{4, imageHeight - 5, 1, -1},
                                         std::array<int32_t, 4>{kPlaceWidth - 5, imageHeight - 5, -1, -1}}) {
      out->at(cx + dx * i, cy) = 0xF0F0E8u;
      out->at(cx, cy + dy * i) = 0xF0F0E8u;
    }
  }
  const std::string name = Upper(place.name);
  Caption(out, name.c_str(), 4, imageHeight + 3, 10, true, RgbColour{236, 232, 214}, false);
  char frame[16];
  std::snprintf(frame, sizeof frame, "%04u", unsigned(e.id));
  Caption(out, frame, kPlaceWidth - 4, imageHeight + 3, 10, false, RgbColour{200, 170, 90}, true);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mkphotos <list> <game folder> <bitmap folder>\n");
    return 2;
  }
  std::vector<Entry> entries;
  if (!ReadList(argv[1], &entries)) return 1;
  const std::string folder = argv[3];
  if (chdir(argv[2]) != 0) return Fail(std::string("no game folder ") + argv[2]) ? 0 : 1;
  if (!host::Init(host::Backend::Headless) ||
      !host::OpenWindow("photos", kRenderWidth, kRenderHeight, false)) {
    return Fail("the host layer can't start") ? 0 : 1;
  }
  bool ok = OpenArchive("VeskaDemo.Dat") || Fail("the data archive can't be opened");
  ok = ok && (LoadTrigTables(1) || Fail("the trigonometric tables can't be loaded"));
  Camera cam;
  if (ok) {
    uint32_t w = kRenderWidth, h = kRenderHeight;
    ok = InitGraphics(w, h, 0, 1) == 1 || Fail("the software renderer can't start");
    ok = ok && ((LoadTerrainMap(0) == 1 && InitFlightPalette() == 1 &&
                 LoadWorldScene(kRenderWidth, 256, 12) == 1) ||
                Fail("the theatre can't be loaded"));
    ok = ok && (LoadNumberedDatabase("TDB000", 200) == 1 || Fail("the theatre's objects can't be loaded"));
  }
  if (ok) {
    SetSceneDetailMode(1, 2);
    SetNightLights(0);
    cam.view = gCameraSlots[0].view;
    cam.viewport = CreateViewport(20000, int32_t(gFramePitch), 0, 0, kRenderWidth, kRenderHeight);
    ok = (cam.viewport != nullptr && AttachViewportToCamera(0, cam.viewport) == 1) || Fail("no viewport");
    if (ok) SetViewportClearLines(cam.viewport, kRenderHeight);
  }
  int32_t written = 0;
  for (const Entry& e : entries) {
    if (!ok) break;
    Picture picture;
    ok = (e.shot == Shot::Unit ? PhotographUnit(cam, e, &picture) : PhotographPlace(cam, e, &picture)) &&
         WritePicture(picture, folder, e.id);
    written += ok;
  }
  if (cam.viewport != nullptr) DestroyViewport(cam.viewport);
  UnloadWorldScene();
  UnloadAllObjectData();
  FreeFlightPalette();
  ShutdownGraphics();
  CloseArchive();
  DeleteCachedFonts();
  host::Shutdown();
  if (ok) std::printf("mkphotos: %d pictures\n", int(written));
  return ok ? 0 : 1;
}
