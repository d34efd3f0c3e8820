// mkbriefing <terrain params> <missions folder> <pages file> <shell palette> <out folder>: makes
// the sources of the theatre map and briefing pictures that are drawn from the game's own data,
// and the list that mkpictures turns into the shell's pictures:
//   - the theatre charts, drawn from the generated terrain (the sea by depth, the land in height
//     tints with hill shading, rivers, forests, the coast), with the places of the place table
//     over them: large_<type>.png (1000 x 796, the zoomed map, drawn at its own scale with
//     contours and the places' names laid out clear of each other) and small_<type>.png
//     (181 x 144, the THEATER page's map) for the training (0), network (1) and campaign (2)
//     missions, each showing what matters for its missions;
//   - the THEATER pages 480, 482 and 283 (the small chart on a notebook page);
//   - the briefing pages of the 28 campaign missions from the head lines of careerNN.txt (title,
//     place, target, briefing, time, sky, visibility; page 1 carries a cut of the chart round the
//     player's target waypoint, cut_<page>.png, drawn with the names of its own places laid out
//     whole inside it), and those of the training and network missions from the pages file (the
//     same head lines, by "mission training N" or "mission network N");
//   - pictures.txt, the list of all of them in the shell palette (1022);
//   - chart_names.txt, every name drawn on the large charts and the cuts: its face, size and
//     baseline, and the area of its picture it must stay in.
// A name that finds no place whole on its chart in the chart's face takes the narrow cut
// (Liberation Sans Narrow) at its size, then a point smaller.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "editor/place_table.h"
#include "file_output.h"
#include "graphics/terrain_map.h"
#include "obj_reader.h"
#include "terrain_generator.h"
#include "terrain_sampler.h"

// Fontconfig (under cairo's text) keeps its caches until the process ends.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// The charts' extent in feet (world z grows northward, the chart's y downward).
constexpr double kChartLeftFeet = -680000, kChartTopFeet = 722000;
constexpr int kLargeWidth = 1000, kLargeHeight = 796;
constexpr double kLargeFeetPerPixel = 960;
constexpr int kSmallWidth = 181, kSmallHeight = 144;

// The terrain sampled at points given in feet.
class Theatre : public TerrainSampler {
 public:
  explicit Theatre(const GeneratedTerrain& t) : TerrainSampler(t) {}
  // Feet above the sea at a point given in feet, between the corners around it.
  double HeightFeet(double xFeet, double zFeet) const {
    return TerrainSampler::HeightFeet(xFeet * 120, zFeet * 120);
  }
  // The same surface drawn smooth for the close chart, where a cell spans some 18 pixels: a
  // Catmull-Rom spline through the corner heights, so that hill shading and contours show no
  // seams along the cells' edges.
  double SmoothHeightFeet(double xFeet, double zFeet) const {
    const double fx = xFeet * 120 / kTerrainCellSize, fz = zFeet * 120 / kTerrainCellSize;
    const int64_t ix = int64_t(std::floor(fx)), iz = int64_t(std::floor(fz));
    const double u = fx - double(ix), v = fz - double(iz);
    auto h = [&](int64_t cx, int64_t cz) { return TerrainRootHeight(Cell(cx, cz).cornerRoot) / 120.0; };
    auto spline = [](double p0, double p1, double p2, double p3, double t) {
      return p1 + 0.5 * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
    };
    double rows[4];
    for (int j = 0; j < 4; ++j) {
      rows[j] = spline(h(ix - 1, iz - 1 + j), h(ix, iz - 1 + j), h(ix + 1, iz - 1 + j),
                       h(ix + 2, iz - 1 + j), u);
    }
    return spline(rows[0], rows[1], rows[2], rows[3], v);
  }
  // A colour's share smoothed by a cubic B-spline over the cells round the point (0 to 1): the
  // close chart's forests as rounded stands rather than squares.
  double SmoothShare(double xFeet, double zFeet, uint8_t colour) const {
    const double fx = xFeet * 120 / kTerrainCellSize - 0.5, fz = zFeet * 120 / kTerrainCellSize - 0.5;
    const int64_t ix = int64_t(std::floor(fx)), iz = int64_t(std::floor(fz));
    const double u = fx - double(ix), v = fz - double(iz);
    auto weights = [](double t, double w[4]) {
      const double s = 1 - t;
      w[0] = s * s * s / 6;
      w[1] = (3 * t * t * t - 6 * t * t + 4) / 6;
      w[2] = (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6;
      w[3] = t * t * t / 6;
    };
    double wu[4], wv[4];
    weights(u, wu);
    weights(v, wv);
    double share = 0;
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 4; ++i) {
        if (Cell(ix - 1 + i, iz - 1 + j).colour == colour) share += wu[i] * wv[j];
      }
    }
    return share;
  }
  double Share(double xFeet, double zFeet, uint8_t colour) const {
    return TerrainSampler::Share(xFeet * 120, zFeet * 120, colour);
  }
};

// Height tints of a printed aeronautical chart.
Rgb LandTint(double feet) {
  static const TintStop stops[] = {{0, {222, 214, 170}},   {60, {176, 200, 140}},
                                   {1000, {200, 208, 146}}, {2500, {222, 204, 146}},
                                   {4000, {206, 170, 116}}, {5500, {178, 142, 104}},
                                   {7000, {206, 198, 188}}, {8000, {246, 244, 240}}};
  return TintAt(stops, feet);
}

// The chart's ground: width x height pixels of feetPerPixel from the chart's top-left corner,
// as cairo's 0xFFRRGGBB words.
// The close chart (`fine`) is drawn at its own scale: the smooth surface (its valleys' water
// follows the heights), contours every 1000 feet (each 5000 feet darker), the forests' rounded
// stands. The overview keeps the cells' plain blend.
std::vector<uint32_t> DrawGround(const Theatre& theatre, int width, int height, double feetX,
                                 double feetY, bool fine) {
  std::vector<double> h(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double fx = kChartLeftFeet + (x + 0.5) * feetX, fz = kChartTopFeet - (y + 0.5) * feetY;
      h[size_t(y) * size_t(width) + size_t(x)] =
          fine ? theatre.SmoothHeightFeet(fx, fz) : theatre.HeightFeet(fx, fz);
    }
  }
  auto at = [&](int x, int y) {
    return h[size_t(std::clamp(y, 0, height - 1)) * size_t(width) + size_t(std::clamp(x, 0, width - 1))];
  };
  std::vector<uint32_t> out(h.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double feet = at(x, y);
      const double fx = kChartLeftFeet + (x + 0.5) * feetX, fz = kChartTopFeet - (y + 0.5) * feetY;
      Rgb c;
      const bool shore = (feet < 0) != (at(x - 1, y) < 0) || (feet < 0) != (at(x, y - 1) < 0);
      if (feet < 0) {
        c = Mix(Rgb{170, 206, 228}, Rgb{96, 146, 196}, -feet / 1200.0);
        if (!fine) c = Mix(c, Rgb{120, 170, 214}, theatre.Share(fx, fz, kColourRiver));
      } else if (fine) {
        c = LandTint(feet);
        c = Mix(c, Rgb{112, 158, 92}, std::clamp(theatre.SmoothShare(fx, fz, kColourForest) * 1.4 - 0.3, 0.0, 0.55));
        const double dx = at(x + 1, y) - at(x - 1, y), dy = at(x, y + 1) - at(x, y - 1);
        const double shade = std::clamp(1.0 + (-dx - dy) * 0.35 / feetX, 0.78, 1.14);
        c = Rgb{c.r * shade, c.g * shade, c.b * shade};
        // A contour where the 1000-foot band changes towards the right or the lower neighbour.
        const int band = int(std::floor(feet / 1000)), right = int(std::floor(at(x + 1, y) / 1000)),
                  down = int(std::floor(at(x, y + 1) / 1000));
        if (band != right || band != down) {
          const bool index = std::max({band, right, down}) % 5 == 0;
          c = Mix(c, Rgb{120, 84, 52}, index ? 0.55 : 0.3);
        }
      } else {
        c = LandTint(feet);
        c = Mix(c, Rgb{128, 168, 100}, theatre.Share(fx, fz, kColourForest) * 0.5);
        c = Mix(c, Rgb{84, 140, 200}, theatre.Share(fx, fz, kColourRiver) * 0.8);
        const double dx = at(x + 1, y) - at(x - 1, y), dy = at(x, y + 1) - at(x, y - 1);
        const double shade = std::clamp(1.0 + (-dx - dy) * 0.5 / feetX, 0.8, 1.12);
        c = Rgb{c.r * shade, c.g * shade, c.b * shade};
      }
      if (shore) c = Rgb{52, 92, 140};
      auto byte = [](double v) { return uint32_t(std::clamp(int(v + 0.5), 0, 255)); };
      out[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
    }
  }
  return out;
}

struct Chart {
  int width, height;
  double feetX, feetY;
  double X(double xFeet) const { return (xFeet - kChartLeftFeet) / feetX; }
  double Y(double zFeet) const { return (kChartTopFeet - zFeet) / feetY; }
};

void Colour(cairo_t* cr, uint32_t rgb, double alpha = 1) {
  cairo_set_source_rgba(cr, (rgb >> 16 & 255) / 255.0, (rgb >> 8 & 255) / 255.0, (rgb & 255) / 255.0,
                        alpha);
}

// The chart's face and, for a name that finds no place whole on the chart, its narrow cut at
// the same size and then a point smaller.
struct NameFace {
  const char* family;
  double smaller;  // points less than the name's size
};
constexpr NameFace kNameFaces[] = {{"DejaVu Sans", 0}, {"Liberation Sans Narrow", 0}, {"Liberation Sans Narrow", 1}};

void Label(cairo_t* cr, const std::string& text, double x, double y, double size, uint32_t rgb,
           const char* family = kNameFaces[0].family) {
  cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_text_path(cr, text.c_str());
  Colour(cr, 0xF4F0E0, 0.85);
  cairo_set_line_width(cr, 2.4);
  cairo_stroke_preserve(cr);
  Colour(cr, rgb);
  cairo_fill(cr);
}

// The charts' names: each is placed after all the symbols, at the first of the places round its
// symbol that leaves the chart's other names and symbols uncovered and stays whole inside the
// chart.
struct ChartName {
  std::string text;
  double size;
  uint32_t rgb;
  double x, y;  // the symbol's centre (for an area, the corner its name goes by)
  double radius;  // half the symbol's size
  double preferX, preferY;  // the usual baseline start, from the symbol's centre
  int rank;  // the lower are placed first: fields, the carrier, targets, bridges, the town
};

struct Box {
  double left, top, right, bottom;
  bool Meets(const Box& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
  bool Holds(const Box& o) const {
    return o.left >= left && o.top >= top && o.right <= right && o.bottom <= bottom;
  }
  double Overlap(const Box& o) const {
    const double w = std::min(right, o.right) - std::max(left, o.left);
    const double h = std::min(bottom, o.bottom) - std::max(top, o.top);
    return w > 0 && h > 0 ? w * h : 0;
  }
};

// Every name drawn on a chart, for the list the tests measure: the chart's picture, the area
// its names must stay in (in the picture's pixels), and each name's face, size and baseline.
struct DrawnName {
  std::string text, family;
  double size, x, y;
};
struct ChartRecord {
  std::string picture;
  Box area;
  std::vector<DrawnName> names;
};
std::vector<ChartRecord> gChartRecords;

// Places and draws the names whose symbol lies inside `within` (a chart's part on the picture
// being drawn), each whole inside it: the chart's face when one of its places is free, else the
// narrow cut where that one finds more room. `origin` is where the picture's top-left corner lies
// on the chart.
// `ring`: the centre of the ring a briefing's page draws round its target, or null.
constexpr double kRingRadius = 12;  // the ring's radius with its stroke
void LayOutNames(cairo_t* cr, const std::vector<ChartName>& names, const Box& within,
                 std::vector<Box> taken, double originX, double originY,
                 const std::pair<double, double>* ring, ChartRecord* record) {
  if (ring != nullptr) {
    taken.push_back(Box{ring->first - kRingRadius, ring->second - kRingRadius,
                        ring->first + kRingRadius, ring->second + kRingRadius});
  }
  std::vector<ChartName> order = names;
  std::stable_sort(order.begin(), order.end(),
                   [](const ChartName& a, const ChartName& b) { return a.rank < b.rank; });
  for (const ChartName& n : order) {
    if (n.x < within.left || n.x > within.right || n.y < within.top || n.y > within.bottom) continue;
    double best = -1, bx = 0, by = 0, bsize = n.size;
    Box bbox{};
    const char* bfamily = kNameFaces[0].family;
    // A symbol inside the ring round a briefing's target keeps its name outside the ring.
    const bool ringed = ring != nullptr && std::hypot(n.x - ring->first, n.y - ring->second) < kRingRadius;
    for (const NameFace& face : kNameFaces) {
      const double size = n.size - face.smaller;
      cairo_select_font_face(cr, face.family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
      cairo_set_font_size(cr, size);
      cairo_text_extents_t e;
      cairo_text_extents(cr, n.text.c_str(), &e);
      const double w = e.x_advance + 3, up = size * 0.8 + 1.5, down = size * 0.25 + 1.5;
      const double r = (ringed ? kRingRadius : n.radius) + 2;
      // Baseline starts: the usual one, then right, left, above, below and the corners.
      const std::pair<double, double> spots[] = {
          {n.preferX, n.preferY}, {r, up * 0.4}, {-r - w, up * 0.4}, {-w / 2, -r - down},
          {-w / 2, r + up}, {r, -r}, {r, r + up}, {-r - w, -r}, {-r - w, r + up},
          {-w / 2, -r - down - up - 2}, {-w / 2, r + 2 * up + 2}};
      for (const auto& [dx, dy] : spots) {
        const double x = n.x + dx, y = n.y + dy;
        const Box b{x - 1.5, y - up, x + w - 1.5, y + down};
        double cost = within.Holds(b) ? 0 : 1e6;
        for (const Box& t : taken) cost += b.Overlap(t);
        if (best < 0 || cost < best) best = cost, bx = x, by = y, bbox = b, bsize = size, bfamily = face.family;
        if (cost == 0) break;
      }
      if (best == 0) break;  // whole inside the chart and clear of the others in this face
    }
    taken.push_back(bbox);
    Label(cr, n.text, bx, by, bsize, n.rgb, bfamily);
    record->names.push_back(DrawnName{n.text, bfamily, bsize, bx - originX, by - originY});
  }
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

constexpr uint32_t kFriendly = 0x1C3C9C, kEnemy = 0xA81C1C, kNeutral = 0x5A2A7A;

// The places over the ground. Type 0 (training): the friendly fields, the carrier and the training
// range; 1 (network): every field as a team's base; 2 (campaign): everything, the enemy's targets
// in red.
// `part` (large charts only; null for the whole chart with its legend) is the part of the chart
// a picture shows, from its top-left corner: its names keep inside it. The names drawn go into
// `record`.
void DrawPlaces(cairo_t* cr, const Chart& chart, int type, bool large, const Box* part,
                const std::pair<double, double>* ring, ChartRecord* record) {
  const double scale = large ? 1.0 : 0.35;
  std::vector<ChartName> names;
  std::vector<Box> symbols;
  auto name = [&](const std::string& text, double size, uint32_t rgb, double x, double y,
                  double radius, double preferX, double preferY, int rank) {
    names.push_back(ChartName{text, size, rgb, x, y, radius, preferX, preferY, rank});
    if (radius > 3) symbols.push_back(Box{x - radius - 1, y - radius - 1, x + radius + 1, y + radius + 1});
  };
  // A faint grid of 20-mile squares, as printed on the chart.
  if (large) {
    Colour(cr, 0x4A6A8A, 0.25);
    cairo_set_line_width(cr, 1);
    for (double f = -600000; f <= 300000; f += 105600) {
      cairo_move_to(cr, std::floor(chart.X(f)) + 0.5, 0);
      cairo_line_to(cr, std::floor(chart.X(f)) + 0.5, chart.height);
    }
    for (double f = 0; f <= 800000; f += 105600) {
      cairo_move_to(cr, 0, std::floor(chart.Y(f)) + 0.5);
      cairo_line_to(cr, chart.width, std::floor(chart.Y(f)) + 0.5);
    }
    cairo_stroke(cr);
  }
  if (type == 0 && large) {
    // The range north of Tarsley where the students drop their practice stores.
    const double x = chart.X(20000), y = chart.Y(330000);
    Colour(cr, 0xC06010, 0.9);
    cairo_set_line_width(cr, 1.5);
    const double dashes[] = {5, 3};
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_rectangle(cr, x, y, chart.X(120000) - x, chart.Y(280000) - y);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    // Its name goes by its top-left corner, over the dashes.
    names.push_back(ChartName{"TRAINING RANGE", 10, 0xC06010, x, y, 0, 4, -4, -1});
  }
  for (int n = 1; n < kPlaceCount; ++n) {
    const TheatrePlace& p = kTheatrePlaces[n];
    const double x = chart.X(p.xFeet), y = chart.Y(p.zFeet);
    const bool friendly = p.side == 1;
    if (type == 0 && !friendly) continue;
    if (type == 1 && p.type != PlaceType::Airbase) continue;
    const uint32_t rgb = type == 1 ? kNeutral : friendly ? kFriendly : kEnemy;
    std::string text = p.name;
    switch (p.type) {
      case PlaceType::Airbase: {
        cairo_set_line_width(cr, 1.6 * std::max(scale, 0.6));
        Colour(cr, rgb);
        cairo_arc(cr, x, y, 6 * std::max(scale, 0.45), 0, 2 * M_PI);
        if (large) {
          cairo_stroke(cr);
          cairo_move_to(cr, x - 4.5, y + 3);
          cairo_line_to(cr, x + 4.5, y - 3);
          cairo_stroke(cr);
          const size_t cut = text.find(" airbase");
          if (cut != std::string::npos) text.resize(cut);
          name(Upper(text), 10, rgb, x, y, 6, 9, 4, 0);
        } else {
          cairo_fill(cr);
        }
        break;
      }
      case PlaceType::Carrier:
        if (type == 1) break;
        Colour(cr, kFriendly);
        if (large) {
          cairo_move_to(cr, x - 8, y);
          cairo_line_to(cr, x - 4, y - 3);
          cairo_line_to(cr, x + 8, y - 3);
          cairo_line_to(cr, x + 6, y + 3);
          cairo_line_to(cr, x - 6, y + 3);
          cairo_close_path(cr);
          cairo_fill(cr);
          name("CARRIER GROUP", 9, kFriendly, x, y, 8, 11, 4, 1);
        } else {
          cairo_rectangle(cr, x - 2, y - 1, 4, 2);
          cairo_fill(cr);
        }
        break;
      case PlaceType::Bridge:
        if (!large) break;
        Colour(cr, 0x202020);
        cairo_set_line_width(cr, 1.2);
        cairo_move_to(cr, x - 3, y - 4);
        cairo_line_to(cr, x - 3, y + 4);
        cairo_move_to(cr, x + 3, y - 4);
        cairo_line_to(cr, x + 3, y + 4);
        cairo_stroke(cr);
        name(Upper(text), 8, 0x303030, x, y, 4.5, 6, -5, 3);
        break;
      case PlaceType::TargetArea:
        if (friendly || type != 2) break;
        Colour(cr, kEnemy);
        if (large) {
          cairo_set_line_width(cr, 1.4);
          cairo_rectangle(cr, x - 4.5, y - 4.5, 9, 9);
          cairo_move_to(cr, x - 4.5, y - 4.5);
          cairo_line_to(cr, x + 4.5, y + 4.5);
          cairo_move_to(cr, x + 4.5, y - 4.5);
          cairo_line_to(cr, x - 4.5, y + 4.5);
          cairo_stroke(cr);
          if (text.rfind("Enemy ", 0) == 0) text = text.substr(6);
          name(Upper(text), 8, kEnemy, x, y, 5, 7, 12, 2);
        } else {
          cairo_rectangle(cr, x - 1.5, y - 1.5, 3, 3);
          cairo_fill(cr);
        }
        break;
      case PlaceType::FriendlySite:
        if (!large || n != 32) break;  // downtown Ostmar names the city
        name("OSTMAR", 10, 0x303030, x, y, 3, 8, 14, 4);
        break;
    }
  }
  if (large && part != nullptr) {
    const Box within{part->left + 2, part->top + 2, part->right - 2, part->bottom - 2};
    LayOutNames(cr, names, within, symbols, part->left, part->top, ring, record);
    record->area = Box{2, 2, part->right - part->left - 2, part->bottom - part->top - 2};
  }
  if (large && part == nullptr) {
    symbols.push_back(Box{0, 0, 212, 46});  // the legend
    record->area = Box{2, 2, double(chart.width) - 2, double(chart.height) - 2};
    LayOutNames(cr, names, record->area, symbols, 0, 0, nullptr, record);
    // The chart's legend box in the corner.
    Colour(cr, 0xF4F0E0, 0.9);
    cairo_rectangle(cr, 6, 6, 200, 34);
    cairo_fill(cr);
    Colour(cr, 0x203040);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 6.5, 6.5, 199, 33);
    cairo_stroke(cr);
    const char* title = type == 0 ? "VESKA - TRAINING AREA" : type == 1 ? "VESKA - NETWORK FIELDS"
                                                                         : "VESKA - THEATER OF OPERATIONS";
    Label(cr, title, 12, 20, 9, 0x203040);
    // A scale bar of 20 miles.
    const double bar = 105600 / chart.feetX;
    Colour(cr, 0x203040);
    cairo_rectangle(cr, 12, 28, bar, 4);
    cairo_fill(cr);
    Label(cr, "20 MILES", 17 + bar, 33, 8, 0x203040);
  }
}

const Chart kLargeChart{kLargeWidth, kLargeHeight, kLargeFeetPerPixel, kLargeFeetPerPixel};

// The large charts' ground, drawn once: every type's chart and every page's cut of it stand on it.
const std::vector<uint32_t>& LargeGround(const Theatre& theatre) {
  static const std::vector<uint32_t> ground = DrawGround(
      theatre, kLargeChart.width, kLargeChart.height, kLargeChart.feetX, kLargeChart.feetY, true);
  return ground;
}

// Draws the places of `type` over `ground` (width x height pixels whose top-left corner lies at
// `part`'s, or the whole chart's when there is no part) and writes it as the PNG file `name` in
// `folder`; the names drawn are recorded under that name.
bool DrawPlacesOver(std::vector<uint32_t> ground, int width, int height, const Chart& chart,
                    int type, bool large, const Box* part, const std::pair<double, double>* ring,
                    const std::string& folder, const std::string& name) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(ground.data()), CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_t* cr = cairo_create(surface);
  if (part != nullptr) cairo_translate(cr, -part->left, -part->top);
  ChartRecord record{name, Box{}, {}};
  DrawPlaces(cr, chart, type, large, part, ring, &record);
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(surface, (folder + "/" + name).c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (large) gChartRecords.push_back(record);
  return ok;
}

bool DrawChart(const Theatre& theatre, int type, bool large, const std::string& folder,
               const std::string& name) {
  if (large) {
    return DrawPlacesOver(LargeGround(theatre), kLargeWidth, kLargeHeight, kLargeChart, type, true,
                          nullptr, nullptr, folder, name);
  }
  const Chart chart{kSmallWidth, kSmallHeight, kLargeFeetPerPixel * kLargeWidth / kSmallWidth,
                    kLargeFeetPerPixel * kLargeHeight / kSmallHeight};
  return DrawPlacesOver(DrawGround(theatre, chart.width, chart.height, chart.feetX, chart.feetY, false),
                        chart.width, chart.height, chart, type, false, nullptr, nullptr, folder, name);
}

// The cut of a large chart that a briefing's first page shows round its target: 174 x 92
// pixels from `left`, `top`, with the names of the places in it laid out inside it and clear of
// the ring round the target (at `targetX`, `targetY` on the chart).
constexpr int kCutWidth = 174, kCutHeight = 92;
bool DrawChartCut(const Theatre& theatre, int type, double left, double top, double targetX,
                  double targetY, const std::string& folder, const std::string& name) {
  const std::vector<uint32_t>& whole = LargeGround(theatre);
  std::vector<uint32_t> ground(size_t(kCutWidth) * kCutHeight);
  const int x0 = int(std::lround(left)), y0 = int(std::lround(top));
  for (int y = 0; y < kCutHeight; ++y) {
    for (int x = 0; x < kCutWidth; ++x) {
      ground[size_t(y) * kCutWidth + size_t(x)] = whole[size_t(y0 + y) * kLargeWidth + size_t(x0 + x)];
    }
  }
  const Box part{double(x0), double(y0), double(x0 + kCutWidth), double(y0 + kCutHeight)};
  const std::pair<double, double> ring{targetX, targetY};
  return DrawPlacesOver(ground, kCutWidth, kCutHeight, kLargeChart, type, true, &part, &ring, folder, name);
}

// ---------------------------------------------------------------------------------------------
// The pages

struct Briefing {
  std::string title, place, target, time, sky, visibility, kind;
  std::vector<std::string> text;  // the briefing's lines ("" a paragraph break)
  double targetX = 0, targetZ = 0;
  bool hasTarget = false;
};

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

double Feet(const std::string& word) { return std::strtod(word.c_str(), nullptr); }

// Reads the head lines of one mission; `first` the line to start at; stops at the next
// "mission" line of a pages file.
void ReadHead(const std::vector<std::string>& lines, size_t first, Briefing* b) {
  bool inPlayer = false, playerDone = false;
  for (size_t i = first; i < lines.size(); ++i) {
    std::string line = lines[i];
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::string key;
    in >> key;
    std::string rest;
    std::getline(in, rest);
    rest = Trim(rest);
    if (key == "mission" && i > first) return;
    if (key == "title") b->title = rest;
    if (key == "place") b->place = rest;
    if (key == "target") b->target = rest;
    if (key == "kind") b->kind = rest;
    if (key == "time") b->time = rest;
    if (key == "sky") b->sky = rest;
    if (key == "visibility") b->visibility = rest;
    if (key == "briefing") b->text.push_back(rest);
    if (key == "chart") {
      // Where page 1's chart cut is centred, in feet (a pages file's missions have no route).
      std::istringstream at(rest);
      std::string x, z;
      at >> x >> z;
      b->targetX = Feet(x), b->targetZ = Feet(z), b->hasTarget = true;
    }
    if (key == "unit" && !playerDone) inPlayer = true;
    if (key == "end" && inPlayer) inPlayer = false, playerDone = true;
    if (key == "wp" && inPlayer) {
      // The player's target waypoint (the third) marks the chart cut of page 1.
      std::istringstream wp(rest);
      std::string n, x, y, z;
      wp >> n >> x >> y >> z;
      if (n == "2") b->targetX = Feet(x), b->targetZ = Feet(z), b->hasTarget = true;
    }
  }
}

std::string Escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// Words into lines of at most `columns` characters (a longer word stands alone).
std::vector<std::string> Wrap(const std::string& text, size_t columns) {
  std::vector<std::string> out;
  std::istringstream words(text);
  std::string word, line;
  while (words >> word) {
    if (!line.empty() && line.size() + 1 + word.size() > columns) {
      out.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

constexpr int kPageWidth = 190, kPageHeight = 308;
const char* kMono = "Liberation Mono, DejaVu Sans Mono, monospace";
const char* kSans = "Liberation Sans, DejaVu Sans, sans-serif";

std::string PageStart() {
  std::ostringstream s;
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\""
    << kPageWidth << "\" height=\"" << kPageHeight << "\" viewBox=\"0 0 " << kPageWidth << " "
    << kPageHeight << "\">\n"
    << "<defs><linearGradient id=\"paper\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"><stop offset=\"0\" "
       "stop-color=\"#f2ead2\"/><stop offset=\"1\" stop-color=\"#ddd2b2\"/></linearGradient></defs>\n"
    << "<rect width=\"" << kPageWidth << "\" height=\"" << kPageHeight << "\" fill=\"url(#paper)\"/>\n";
  for (int y = 51; y < 290; y += 11) {
    s << "<line x1=\"4\" y1=\"" << y << "\" x2=\"186\" y2=\"" << y
      << "\" stroke=\"#b8c8d8\" stroke-width=\"0.7\"/>\n";
  }
  s << "<line x1=\"22\" y1=\"0\" x2=\"22\" y2=\"" << kPageHeight
    << "\" stroke=\"#d89a9a\" stroke-width=\"0.7\"/>\n";
  return s.str();
}

std::string Text(double x, double y, const std::string& text, int size, const char* family,
                 const char* weight, const char* fill, const char* anchor = "start") {
  std::ostringstream s;
  s << "<text x=\"" << x << "\" y=\"" << y << "\" font-family=\"" << family << "\" font-size=\""
    << size << "\" font-weight=\"" << weight << "\" fill=\"" << fill << "\" text-anchor=\""
    << anchor << "\">" << Escaped(text) << "</text>\n";
  return s.str();
}

// The pages' typed text: the face and nearly the size of the notes page's text, so that the
// three pages of a briefing read alike (the notes are drawn by the game in font 2 at 9 points;
// the briefing texts are longer and take a point less).
constexpr double kTypedSize = 10, kTypedStep = 12;
// The typed text's right edge: the notes page's text box, less its margins.
constexpr double kTypedRight = 178;

// Pixels the typed text takes, measured in the face the page pictures are drawn in.
double TypedWidth(const std::string& text) {
  static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  static cairo_t* cr = [] {
    cairo_t* c = cairo_create(surface);
    cairo_select_font_face(c, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(c, kTypedSize);
    return c;
  }();
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  return e.x_advance;
}

// Words into lines that fit from x to the typed text's right edge (a longer word stands alone).
std::vector<std::string> WrapTyped(const std::string& text, double x) {
  std::vector<std::string> out;
  std::istringstream words(text);
  std::string word, line;
  while (words >> word) {
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && x + TypedWidth(longer) > kTypedRight) {
      out.push_back(line);
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

// Set when a page's typed text runs past its last line: the build fails rather than cut it.
std::string gOverflow;
std::string gPageName;

// Lines of typed text from y on, one step apart, at most `until`; answers the y after them.
double Typed(std::ostringstream& s, const std::vector<std::string>& lines, double x, double y,
             double until) {
  for (const std::string& l : lines) {
    if (y > until) {
      if (!l.empty() && gOverflow.empty()) gOverflow = gPageName + ": \"" + l + "\" does not fit";
      if (!l.empty()) break;
      continue;
    }
    s << Text(x, y, l, int(kTypedSize), kSans, "normal", "#1e1e30");
    y += kTypedStep;
  }
  return y;
}

std::string Weather(const Briefing& b) {
  std::string w = b.sky.empty() ? "clear" : b.sky;
  if (!b.visibility.empty() && b.visibility != "clear") w += ", " + b.visibility;
  return Upper(w);
}

std::string HeaderText(const std::string& heading, const Briefing& b) {
  std::ostringstream s;
  s << Text(95, 17, heading, 9, kSans, "bold", "#2a2a40", "middle");
  std::vector<std::string> title = Wrap(Upper(b.title), 24);
  double y = 31;
  for (const std::string& t : title) {
    s << Text(95, y, t, 10, kSans, "bold", "#7a1a14", "middle");
    y += 11;
  }
  return s.str();
}

std::vector<std::string> BriefingLines(const Briefing& b);

// Where page 1's cut of the chart lies round the briefing's target: the target on the large
// chart and the cut's top-left corner there (whole pixels, the cut kept on the chart).
struct Cut {
  double targetX, targetY, left, top;
};
Cut CutOf(const Briefing& b) {
  const double cx = (b.targetX - kChartLeftFeet) / kLargeFeetPerPixel;
  const double cy = (kChartTopFeet - b.targetZ) / kLargeFeetPerPixel;
  return Cut{cx, cy, std::floor(std::clamp(cx - kCutWidth / 2, 0.0, double(kLargeWidth - kCutWidth))),
             std::floor(std::clamp(cy - kCutHeight / 2, 0.0, double(kLargeHeight - kCutHeight)))};
}

// `chart`: the picture of the cut (DrawChartCut) when the briefing has a target.
std::string FirstPage(const std::string& heading, const Briefing& b, const std::string& chart,
                      bool withBriefing) {
  std::ostringstream s;
  s << PageStart() << HeaderText(heading, b);
  double y = 46;
  if (b.hasTarget) {
    // The cut of the chart round the target, 174 x 92, with the target ringed.
    const Cut cut = CutOf(b);
    s << "<svg x=\"8\" y=\"" << y << "\" width=\"" << kCutWidth << "\" height=\"" << kCutHeight
      << "\" viewBox=\"0 0 " << kCutWidth << " " << kCutHeight << "\"><image x=\"0\" y=\"0\" width=\""
      << kCutWidth << "\" height=\"" << kCutHeight << "\" xlink:href=\"" << chart << "\" href=\""
      << chart << "\"/>"
      << "<circle cx=\"" << cut.targetX - cut.left << "\" cy=\"" << cut.targetY - cut.top
      << "\" r=\"11\" fill=\"none\" stroke=\"#c01010\" stroke-width=\"2\"/></svg>\n"
      << "<rect x=\"7.5\" y=\"" << y - 0.5 << "\" width=\"175\" height=\"93\" fill=\"none\" "
         "stroke=\"#303040\"/>\n";
    y += 104;
  }
  struct Field {
    const char* label;
    std::string value;
  };
  const Field fields[] = {{"PLACE", b.place}, {"TIME", b.time}, {"WEATHER", Weather(b)},
                          {"TARGET", b.target}, {"TYPE", b.kind}};
  for (const Field& f : fields) {
    if (f.value.empty()) continue;
    s << Text(8, y, f.label, 7, kSans, "bold", "#34344a");
    y += 9;
    y = Typed(s, WrapTyped(f.value, 10), 10, y, 286) + 3;
  }
  if (withBriefing) Typed(s, BriefingLines(b), 8, y + 8, 286);
  s << "</svg>\n";
  return s.str();
}

std::vector<std::string> BriefingLines(const Briefing& b) {
  std::vector<std::string> lines;
  std::string paragraph;
  auto flush = [&] {
    if (paragraph.empty()) return;
    for (const std::string& l : WrapTyped(paragraph, 8)) lines.push_back(l);
    lines.push_back("");
    paragraph.clear();
  };
  for (const std::string& t : b.text) {
    if (t.empty()) {
      flush();
    } else {
      paragraph += (paragraph.empty() ? "" : " ") + t;
    }
  }
  flush();
  return lines;
}

std::string SecondPage(const std::string& heading, const Briefing& b) {
  std::ostringstream s;
  s << PageStart() << HeaderText(heading, b);
  Typed(s, BriefingLines(b), 8, 58, 286);
  s << "</svg>\n";
  return s.str();
}

// The THEATER page of a type: the small chart in its window with the page's title and legend.
std::string TheatrePage(int type) {
  static const char* kTitles[3] = {"TRAINING AREA", "NETWORK FIELDS", "THEATER OF OPERATIONS"};
  std::ostringstream s;
  s << PageStart() << Text(95, 17, "VESKA", 9, kSans, "bold", "#2a2a40", "middle")
    << Text(95, 31, kTitles[type], 10, kSans, "bold", "#7a1a14", "middle")
    << "<rect x=\"3.5\" y=\"38.5\" width=\"182\" height=\"145\" fill=\"none\" stroke=\"#303040\"/>\n"
    << "<image x=\"4\" y=\"39\" width=\"181\" height=\"144\" xlink:href=\"small_" << type
    << ".png\" href=\"small_" << type << ".png\"/>\n";
  double y = 198;
  auto legend = [&](const char* colour, const char* what) {
    s << "<circle cx=\"14\" cy=\"" << y - 3 << "\" r=\"3\" fill=\"" << colour << "\"/>\n"
      << Text(22, y, what, 7, kSans, "bold", "#34344a");
    y += 11;
  };
  if (type == 0) {
    legend("#1c3c9c", "Friendly airfields and carrier");
  } else if (type == 1) {
    legend("#5a2a7a", "Fields the two teams fly from");
  } else {
    legend("#1c3c9c", "Friendly airfields and carrier");
    legend("#a81c1c", "Enemy airfields and targets");
  }
  y += 6;
  const char* hint[] = {"Click the map to look closer;", "drag the close view to move it,",
                        "click beside it to go back."};
  for (const char* h : hint) {
    s << Text(10, y, h, 8, kMono, "normal", "#1e1e30");
    y += 10;
  }
  s << "</svg>\n";
  return s.str();
}

bool WriteText(const std::string& path, const std::string& text, std::string* error) {
  return WriteBinaryFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), error);
}

bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
  std::string text;
  if (!ReadTextFile(path, &text)) return false;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines->push_back(line);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: mkbriefing <terrain params> <missions folder> <pages file> <shell palette> <out>\n");
    return 2;
  }
  const std::string missions = argv[2], out = argv[5];
  std::string text, error;
  TerrainParams params;
  if (!ReadTextFile(argv[1], &text) || !ParseTerrainParams(text, &params, &error)) {
    std::fprintf(stderr, "mkbriefing: %s: cannot read the terrain parameters %s\n", argv[1], error.c_str());
    return 1;
  }
  std::string palette;
  if (!ReadTextFile(argv[4], &palette) || !WriteText(out + "/1022.gpl", palette, &error)) {
    std::fprintf(stderr, "mkbriefing: the palette %s: %s\n", argv[4], error.c_str());
    return 1;
  }
  GeneratedTerrain terrain;
  GenerateTerrain(params, &terrain);
  const Theatre theatre(terrain);
  std::ostringstream list;
  list << "# Made by mkbriefing: the theatre charts and the briefing pages.\npalette 1022 1022.gpl\n";
  static const uint32_t kLarge[3] = {479, 481, 285}, kPage[3] = {480, 482, 283};
  for (int type = 0; type < 3; ++type) {
    const std::string large = "large_" + std::to_string(type) + ".png";
    const std::string page = "page_" + std::to_string(kPage[type]) + ".svg";
    if (!DrawChart(theatre, type, true, out, large) ||
        !DrawChart(theatre, type, false, out, "small_" + std::to_string(type) + ".png") ||
        !WriteText(out + "/" + page, TheatrePage(type), &error)) {
      std::fprintf(stderr, "mkbriefing: cannot write the charts of type %d %s\n", type, error.c_str());
      return 1;
    }
    list << "picture " << kLarge[type] << " " << large << " 1022 dither\n";
    list << "picture " << kPage[type] << " " << page << " 1022 dither\n";
  }

  // A mission's pages; `type` the theatre chart of its cut.
  auto pages = [&](const Briefing& b, const std::string& heading, uint32_t first, uint32_t second,
                   int type) {
    const std::string one = "page_" + std::to_string(first) + ".svg";
    const std::string chart = "cut_" + std::to_string(first) + ".png";
    gPageName = heading;
    if (b.hasTarget) {
      const Cut cut = CutOf(b);
      if (!DrawChartCut(theatre, type, cut.left, cut.top, cut.targetX, cut.targetY, out, chart)) {
        error = "cannot write " + chart;
        return false;
      }
    }
    if (!WriteText(out + "/" + one, FirstPage(heading, b, chart, second == 0), &error)) return false;
    list << "picture " << first << " " << one << " 1022 dither\n";
    if (second != 0) {
      const std::string two = "page_" + std::to_string(second) + ".svg";
      if (!WriteText(out + "/" + two, SecondPage(heading, b), &error)) return false;
      list << "picture " << second << " " << two << " 1022 dither\n";
    }
    if (!gOverflow.empty()) {
      error = gOverflow;
      return false;
    }
    return true;
  };
  for (int m = 1; m <= 28; ++m) {
    char name[32];
    std::snprintf(name, sizeof name, "/career%02d.txt", m);
    std::vector<std::string> lines;
    if (!ReadLines(missions + name, &lines)) {
      std::fprintf(stderr, "mkbriefing: cannot read %s%s\n", missions.c_str(), name);
      return 1;
    }
    Briefing b;
    ReadHead(lines, 0, &b);
    const uint32_t first = m == 28 ? 356 : uint32_t(299 + 2 * m), second = m == 28 ? 355 : first + 1;
    const std::string heading = "CAMPAIGN MISSION " + std::to_string(m) + "  -  STAGE " +
                                std::to_string((m - 1) / 4 + 1);
    if (!pages(b, heading, first, second, 2)) {
      std::fprintf(stderr, "mkbriefing: %s\n", error.c_str());
      return 1;
    }
  }
  std::vector<std::string> lines;
  if (!ReadLines(argv[3], &lines)) {
    std::fprintf(stderr, "mkbriefing: cannot read %s\n", argv[3]);
    return 1;
  }
  static const uint32_t kTraining[6][2] = {{436, 420}, {421, 422}, {423, 424},
                                           {425, 426}, {427, 428}, {429, 430}};
  static const uint32_t kNetwork[6] = {431, 432, 433, 434, 435, 419};
  int made = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    std::string key, kind;
    int n = 0;
    if (!(in >> key) || key != "mission") continue;
    if (!(in >> kind >> n) || n < 1 || n > 6 || (kind != "training" && kind != "network")) {
      std::fprintf(stderr, "mkbriefing: %s line %zu: \"mission training|network 1..6\"\n", argv[3], i + 1);
      return 1;
    }
    Briefing b;
    ReadHead(lines, i, &b);
    const bool training = kind == "training";
    const std::string heading = (training ? "TRAINING MISSION " : "NETWORK MISSION ") + std::to_string(n);
    const uint32_t first = training ? kTraining[n - 1][0] : kNetwork[n - 1];
    const uint32_t second = training ? kTraining[n - 1][1] : 0;
    if (!pages(b, heading, first, second, training ? 0 : 1)) {
      std::fprintf(stderr, "mkbriefing: %s\n", error.c_str());
      return 1;
    }
    ++made;
  }
  if (made != 12) {
    std::fprintf(stderr, "mkbriefing: %s holds %d of the 12 training and network missions\n", argv[3], made);
    return 1;
  }
  // The names drawn on every chart and cut, for the tests to measure.
  std::ostringstream names;
  names << "# Made by mkbriefing: chart <picture> <area left top right bottom>, then its names:\n"
           "# name <face> <size> <baseline x> <baseline y> <text> (picture pixels)\n";
  for (const ChartRecord& r : gChartRecords) {
    names << "chart " << r.picture << " " << r.area.left << " " << r.area.top << " " << r.area.right
          << " " << r.area.bottom << "\n";
    for (const DrawnName& n : r.names) {
      names << "name " << (n.family == std::string(kNameFaces[0].family) ? "chart" : "narrow") << " "
            << n.size << " " << n.x << " " << n.y << " " << n.text << "\n";
    }
  }
  if (!WriteText(out + "/chart_names.txt", names.str(), &error) ||
      !WriteText(out + "/pictures.txt", list.str(), &error)) {
    std::fprintf(stderr, "mkbriefing: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
