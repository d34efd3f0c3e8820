/*
 * Paints pictures from recipe text and encodes them as texture files. ParseTextureRecipes cuts the
 * text into recipes, and PaintTexture clears a picture and hands a recipe's lines in order to one
 * Painter, whose Run picks the operation by its first word. The area set by a cell line and the
 * opened font last from line to line within that Painter, so the order of lines matters. Pixels
 * stay floats until the encoders round them, so stacked operations do not pile up rounding steps.
 * Both encoders ask HasAlpha which pixel format to write.
 */
#include "texture_painter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "graphics/texture_table.h"

namespace {

// n & (n - 1) drops the lowest set bit, so it is zero for a single bit: 64 & 63 is 0, but 96 & 95
// is 64. Zero would pass that test too, hence n >= 1.
bool IsPowerOfTwo(int64_t n) { return n >= 1 && n <= 2048 && (n & (n - 1)) == 0; }

// Scrambles the bits so that neighbouring inputs give unrelated outputs. Noise and Random both
// draw on it, so a changed constant repaints every picture that uses either.
uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// A small generator of our own, so that every machine paints the same pictures.
struct Random {
  uint32_t state;
  explicit Random(uint32_t seed) : state(Hash(seed + 0x9E3779B9u)) {}
  uint32_t Next() {
    // Wraps modulo 2^32. The low bits of such a state repeat after a few steps, so the caller gets
    // the hashed state and not the state itself.
    state = state * 1664525u + 1013904223u;
    return Hash(state);
  }
  // The top 24 bits over 2^24, so 0 can occur but 1 cannot: a speckle density of 1 hits every
  // pixel and a density of 0 none.
  double Unit() { return double(Next() >> 8) / double(1u << 24); }
};

// The area being painted, in pixels.
struct Area {
  // May be fractional when a cell does not fall on whole pixels; x1 and y1 are the far edges, not
  // the last pixels.
  double x0, y0, x1, y1;
  double Width() const { return x1 - x0; }
  double Height() const { return y1 - y0; }
};

// Channels run from 0 to 255; in Blend the alpha is the weight of the paint.
struct Colour {
  float r, g, b, a;
};

// Borrows the picture, which must outlive it and already have its size and pixels, and owns the
// FreeType handles.
class Painter {
 public:
  Painter(PaintedPicture* picture, const std::string& fontPath)
      : p_(picture), fontPath_(fontPath), area_{0, 0, double(picture->width),
                                                double(picture->height)} {}
  ~Painter() {
    // The face goes first: closing the library also frees its faces, and the handle would then
    // dangle.
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }

  bool Run(const std::string& line, std::string* error);

 private:
  // Blends `c` over pixel (x, y) with coverage `k` (0..1); outside the area nothing happens.
  void Blend(int x, int y, const Colour& c, double k) {
    if (x < 0 || y < 0 || x >= p_->width || y >= p_->height) return;
    // Rounds outwards exactly as ForArea does, so a pixel cut by the area's edge still counts as
    // inside. This clipping lets Disc, Rect and Text run over the edge without painting a
    // neighbouring cell.
    if (x < int(area_.x0) || y < int(area_.y0) || x >= int(std::ceil(area_.x1)) ||
        y >= int(std::ceil(area_.y1))) {
      return;
    }
    // Alpha and coverage multiply: alpha 127.5 at coverage 0.5 moves the pixel a quarter of the
    // way to the colour.
    const double a = std::clamp(double(c.a) / 255.0 * k, 0.0, 1.0);
    if (a <= 0) return;
    float* px = &p_->rgba[(size_t(y) * size_t(p_->width) + size_t(x)) * 4];
    px[0] = float(px[0] + (c.r - px[0]) * a);
    px[1] = float(px[1] + (c.g - px[1]) * a);
    px[2] = float(px[2] + (c.b - px[2]) * a);
    // Alpha moves towards 255, not towards c.a: half-strength paint on a clear pixel gives 127.5,
    // and a second coat 191.25. Blending therefore never makes a pixel more transparent; fill and
    // glow can, as they write alpha directly.
    px[3] = float(px[3] + (255.0 - px[3]) * a);
  }

  // Every pixel of the area with its position as fractions of the area.
  template <typename F>
  void ForArea(F f) {
    // Several callers index the pixels directly with these x and y, without Blend's checks, so the
    // area must lie inside the picture.
    const int x0 = int(area_.x0), y0 = int(area_.y0);
    const int x1 = int(std::ceil(area_.x1)), y1 = int(std::ceil(area_.y1));
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        // The 0.5 takes the pixel's centre: in an area 4 pixels wide from 0, the fractions are
        // 0.125, 0.375, 0.625 and 0.875.
        f(x, y, (x + 0.5 - area_.x0) / area_.Width(), (y + 0.5 - area_.y0) / area_.Height());
      }
    }
  }

  // Value noise that repeats every `period` cells across the area, with `octaves` octaves,
  // -1..1.
  static double Noise(double u, double v, int period, int octaves, uint32_t seed) {
    double sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
      // Each octave doubles the cells and halves the weight: period 4 with 3 octaves uses 4, 8 and
      // 16 cells at weights 1, 0.5 and 0.25.
      const int n = period << o;
      const double x = u * n, y = v * n;
      const int ix = int(std::floor(x)), iy = int(std::floor(y));
      const double fx = x - ix, fy = y - iy;
      auto at = [&](int gx, int gy) {
        // Grid point n becomes point 0, which joins the right edge to the left without a seam.
        // Adding n before the second remainder brings negative points into 0..n-1, since C++ gives
        // -1 % n as -1.
        gx = ((gx % n) + n) % n;
        gy = ((gy % n) + n) % n;
        return double(Hash(seed * 7919u + uint32_t(o) * 104729u + uint32_t(gx) * 73856093u +
                           uint32_t(gy) * 19349663u) >> 8) / double(1u << 23) - 1.0;
      };
      // Smooth weights with no slope at the grid points, so the grid does not show as creases:
      // 0.25 becomes 0.156, and 0.5 stays 0.5.
      const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
      const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
      const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
      sum += (top + (bottom - top) * sy) * weight;
      total += weight;
      weight *= 0.5;
    }
    // Dividing by the summed weights keeps the result within -1..1 for any number of octaves.
    return sum / total;
  }

  // A soft disc at fractions (cx, cy), radius a fraction of the area's smaller side; wraps round
  // the area when asked.
  void Disc(double cx, double cy, double radius, double soft, const Colour& c, bool wrap) {
    // One side scales both axes, so the spot stays round in an oblong area.
    const double side = std::min(area_.Width(), area_.Height());
    const double r = radius * side;
    const double px = area_.x0 + cx * area_.Width(), py = area_.y0 + cy * area_.Height();
    // Full strength reaches out to here, then fades linearly to nothing at r: with r 8 and soft
    // 0.25 the inner radius is 6, and a pixel at distance 7 gets 0.5.
    const double inner = r * (1.0 - std::clamp(soft, 0.0, 1.0));
    // Wrapping paints nine copies, each shifted by a whole area; Blend drops what falls outside,
    // so a spot cut off at one edge comes back in at the opposite one.
    for (int dx = wrap ? -1 : 0; dx <= (wrap ? 1 : 0); ++dx) {
      for (int dy = wrap ? -1 : 0; dy <= (wrap ? 1 : 0); ++dy) {
        const double ox = px + dx * area_.Width(), oy = py + dy * area_.Height();
        for (int y = int(std::floor(oy - r)); y <= int(std::ceil(oy + r)); ++y) {
          for (int x = int(std::floor(ox - r)); x <= int(std::ceil(ox + r)); ++x) {
            const double d = std::hypot(x + 0.5 - ox, y + 0.5 - oy);
            if (d >= r) continue;
            const double k = d <= inner ? 1.0 : (r - d) / std::max(r - inner, 1e-6);
            Blend(x, y, c, k);
          }
        }
      }
    }
  }

  // Corners are fractions of the area and must rise: a rectangle with x1 <= x0 or y1 <= y0 paints
  // nothing.
  void Rect(double x0, double y0, double x1, double y1, const Colour& c) {
    const double ax = area_.x0 + x0 * area_.Width(), bx = area_.x0 + x1 * area_.Width();
    const double ay = area_.y0 + y0 * area_.Height(), by = area_.y0 + y1 * area_.Height();
    for (int y = int(std::floor(ay)); y < int(std::ceil(by)); ++y) {
      for (int x = int(std::floor(ax)); x < int(std::ceil(bx)); ++x) {
        // Edges that cut a pixel cover part of it.
        const double kx = std::min(x + 1.0, bx) - std::max(double(x), ax);
        // A bar from 2.25 to 4.5 covers pixels 2, 3 and 4 by 0.75, 1 and 0.5, so a line thinner
        // than a pixel comes out faint instead of vanishing.
        const double ky = std::min(y + 1.0, by) - std::max(double(y), ay);
        if (kx > 0 && ky > 0) Blend(x, y, c, std::min(kx, 1.0) * std::min(ky, 1.0));
      }
    }
  }

  bool Text(double cx, double cy, double height, const Colour& c, const std::string& text,
            std::string* error);

  PaintedPicture* p_;
  std::string fontPath_;
  Area area_;
  // Both handles stay null until the first text operation, and the destructor relies on that.
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Needs all four numbers; on failure `c` is left as it was. Out-of-range values are clamped, not
// refused.
bool ReadColour(std::istringstream& in, Colour* c) {
  double r, g, b, a;
  if (!(in >> r >> g >> b >> a)) return false;
  *c = Colour{float(std::clamp(r, 0.0, 255.0)), float(std::clamp(g, 0.0, 255.0)),
              float(std::clamp(b, 0.0, 255.0)), float(std::clamp(a, 0.0, 255.0))};
  return true;
}

bool Painter::Text(double cx, double cy, double height, const Colour& c, const std::string& text,
                   std::string* error) {
  // The font is opened once and kept for the later text lines of the same recipe.
  if (face_ == nullptr) {
    if (FT_Init_FreeType(&library_) != 0 || FT_New_Face(library_, fontPath_.c_str(), 0, &face_)) {
      *error = "cannot open the font " + fontPath_;
      return false;
    }
  }
  // The height is a fraction of the area's height: 0.5 of a 64-pixel cell asks for 32 pixels. At
  // least 1, so a tiny height still gives a usable size.
  const int pixels = std::max(1, int(std::lround(height * area_.Height())));
  FT_Set_Pixel_Sizes(face_, 0, FT_UInt(pixels));
  // The width first, to centre the text.
  double width = 0;
  // Each byte is one character code; unsigned keeps codes above 127 from turning negative.
  // Advances are in 64ths of a pixel.
  for (unsigned char ch : text) {
    if (FT_Load_Char(face_, ch, FT_LOAD_DEFAULT) == 0) width += face_->glyph->advance.x / 64.0;
  }
  double pen = area_.x0 + cx * area_.Width() - width / 2;
  // The baseline lies about a third of the size below the middle, 11.2 pixels for size 32, so that
  // capitals look centred on cy.
  const double baseline = area_.y0 + cy * area_.Height() + pixels * 0.35;
  for (unsigned char ch : text) {
    if (FT_Load_Char(face_, ch, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face_->glyph;
    // The bitmap's offsets count from the pen and the baseline, with bitmap_top measured upwards,
    // hence the minus below.
    const int left = int(std::lround(pen)) + g->bitmap_left;
    const int top = int(std::lround(baseline)) - g->bitmap_top;
    for (unsigned row = 0; row < g->bitmap.rows; ++row) {
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        // Rows lie pitch bytes apart, which can be more than the bitmap's width.
        const uint8_t k = g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col];
        if (k != 0) Blend(left + int(col), top + int(row), c, k / 255.0);
      }
    }
    pen += g->advance.x / 64.0;
  }
  return true;
}

// Carries out one recipe line. Arguments are read and checked before anything is painted, but what
// earlier lines painted stays when a line fails. Words left over after the arguments are ignored,
// except by text.
bool Painter::Run(const std::string& line, std::string* error) {
  std::istringstream in(line);
  std::string op;
  in >> op;
  Colour c{}, c2{};
  auto bad = [&]() {
    *error = "bad arguments: " + line;
    return false;
  };
  if (op == "fill") {
    if (!ReadColour(in, &c)) return bad();
    ForArea([&](int x, int y, double, double) {
      // Written, not blended, so fill sets alpha too; this is how a recipe gets a background of a
      // chosen transparency.
      float* px = &p_->rgba[(size_t(y) * size_t(p_->width) + size_t(x)) * 4];
      px[0] = c.r, px[1] = c.g, px[2] = c.b, px[3] = c.a;
    });
  } else if (op == "noise") {
    int period, octaves;
    double amount;
    uint32_t seed;
    if (!(in >> period >> octaves >> amount >> seed) || period < 1 || octaves < 1 || octaves > 8)
      return bad();
    ForArea([&](int x, int y, double u, double v) {
      // An amount of 0.2 scales brightness by 0.8 to 1.2; one factor for all three channels keeps
      // the hue until a channel hits the clamp, and alpha is left alone.
      const double k = 1.0 + amount * Noise(u, v, period, octaves, seed);
      float* px = &p_->rgba[(size_t(y) * size_t(p_->width) + size_t(x)) * 4];
      for (int i = 0; i < 3; ++i) px[i] = float(std::clamp(px[i] * k, 0.0, 255.0));
    });
  } else if (op == "patches") {
    int period;
    uint32_t seed;
    double level;
    if (!(in >> period >> seed >> level) || period < 1 || !ReadColour(in, &c)) return bad();
    ForArea([&](int x, int y, double u, double v) {
      // Below, the colour starts at `level` and is full 1/24 above it: with level 0.1, noise of
      // 0.12 gives a coverage of 0.48.
      const double n = Noise(u, v, period, 3, seed);
      // A pixel-wide soft edge.
      const double k = std::clamp((n - level) * 24.0, 0.0, 1.0);
      if (k > 0) Blend(x, y, c, k);
    });
  } else if (op == "blobs") {
    int count;
    uint32_t seed;
    double rmin, rmax, soft;
    if (!(in >> count >> seed >> rmin >> rmax >> soft) || count < 0 || count > 100000 ||
        !ReadColour(in, &c))
      return bad();
    Random random(seed);
    for (int i = 0; i < count; ++i) {
      // Three draws per blob, in the order x, y, radius. Another order or an extra draw would move
      // every later blob of the recipe.
      const double x = random.Unit(), y = random.Unit();
      const double r = rmin + (rmax - rmin) * random.Unit();
      Disc(x, y, r, soft, c, true);
    }
  } else if (op == "disc") {
    double x, y, r, soft;
    if (!(in >> x >> y >> r >> soft) || !ReadColour(in, &c)) return bad();
    Disc(x, y, r, soft, c, false);
  } else if (op == "ring") {
    double x, y, r, w;
    if (!(in >> x >> y >> r >> w) || !ReadColour(in, &c)) return bad();
    const double side = std::min(area_.Width(), area_.Height());
    const double px = area_.x0 + x * area_.Width(), py = area_.y0 + y * area_.Height();
    // Half the line's width, but never under half a pixel, so a thin ring does not disappear on a
    // small picture.
    const double rr = r * side, half = std::max(w * side / 2, 0.5);
    ForArea([&](int ix, int iy, double, double) {
      // The distance from the circle itself. Coverage is full up to `half` and fades over the next
      // pixel: for half 0.5, a distance of 1 gives 0.5.
      const double d = std::fabs(std::hypot(ix + 0.5 - px, iy + 0.5 - py) - rr);
      if (d < half + 1) Blend(ix, iy, c, std::clamp(half + 1 - d, 0.0, 1.0));
    });
  } else if (op == "rect") {
    double x0, y0, x1, y1;
    if (!(in >> x0 >> y0 >> x1 >> y1) || !ReadColour(in, &c)) return bad();
    Rect(x0, y0, x1, y1, c);
  } else if (op == "gradient") {
    double y0, y1;
    // Equal ends would divide by zero below; y1 < y0 is fine and runs the gradient upwards.
    if (!(in >> y0 >> y1) || !ReadColour(in, &c) || !ReadColour(in, &c2) || y1 == y0)
      return bad();
    ForArea([&](int x, int y, double, double v) {
      // Clamping carries the end colours on beyond Y0 and Y1, so the gradient covers the whole
      // area.
      const double t = std::clamp((v - y0) / (y1 - y0), 0.0, 1.0);
      const Colour m{float(c.r + (c2.r - c.r) * t), float(c.g + (c2.g - c.g) * t),
                     float(c.b + (c2.b - c.b) * t), float(c.a + (c2.a - c.a) * t)};
      Blend(x, y, m, 1.0);
    });
  } else if (op == "glow") {
    double x, y, r;
    if (!(in >> x >> y >> r) || r <= 0 || !ReadColour(in, &c) || !ReadColour(in, &c2))
      return bad();
    const double side = std::min(area_.Width(), area_.Height());
    const double px = area_.x0 + x * area_.Width(), py = area_.y0 + y * area_.Height();
    ForArea([&](int ix, int iy, double, double) {
      // Past the radius t stays 1, so the rest of the area is overwritten with the second colour.
      const double t = std::clamp(std::hypot(ix + 0.5 - px, iy + 0.5 - py) / (r * side), 0.0, 1.0);
      const Colour m{float(c.r + (c2.r - c.r) * t), float(c.g + (c2.g - c.g) * t),
                     float(c.b + (c2.b - c.b) * t), float(c.a + (c2.a - c.a) * t)};
      float* p = &p_->rgba[(size_t(iy) * size_t(p_->width) + size_t(ix)) * 4];
      // The glow replaces what is there: a light's picture is its glow.
      p[0] = m.r, p[1] = m.g, p[2] = m.b, p[3] = m.a;
    });
  } else if (op == "lines") {
    std::string dir;
    double spacing, width;
    if (!(in >> dir >> spacing >> width) || (dir != "h" && dir != "v") || spacing <= 0 ||
        !ReadColour(in, &c))
      return bad();
    // Spacing 0.25 gives lines at 0.25, 0.5 and 0.75, none on the area's edges. The small margin
    // absorbs rounding: ten steps of 0.1 add up to just under 1 and would otherwise draw a line at
    // the far edge.
    for (double at = spacing; at < 1.0 - 1e-9; at += spacing) {
      if (dir == "h") {
        Rect(0, at - width / 2, 1, at + width / 2, c);
      } else {
        Rect(at - width / 2, 0, at + width / 2, 1, c);
      }
    }
  } else if (op == "dashes") {
    double x, y0, y1, length, gap, width;
    if (!(in >> x >> y0 >> y1 >> length >> gap >> width) || length <= 0 || gap < 0 ||
        !ReadColour(in, &c))
      return bad();
    // The last dash is cut at y1: from 0 to 1 with length 0.3 and gap 0.1, dashes start at 0, 0.4
    // and 0.8, the last one 0.2 long. The length must be positive for the loop to advance.
    for (double y = y0; y < y1; y += length + gap) {
      Rect(x - width / 2, y, x + width / 2, std::min(y + length, y1), c);
    }
  } else if (op == "windows") {
    int columns, rows;
    double margin;
    if (!(in >> columns >> rows >> margin) || columns < 1 || rows < 1 || !ReadColour(in, &c))
      return bad();
    for (int r = 0; r < rows; ++r) {
      for (int k = 0; k < columns; ++k) {
        // The margin is a fraction of one window's cell, taken off each side: 4 columns with
        // margin 0.25 put the first window from 0.0625 to 0.1875.
        const double w = 1.0 / columns, h = 1.0 / rows;
        Rect(k * w + margin * w, r * h + margin * h, (k + 1) * w - margin * w,
             (r + 1) * h - margin * h, c);
      }
    }
  } else if (op == "gamma") {
    double exponent;
    if (!(in >> exponent) || exponent <= 0 || exponent > 4) return bad();
    ForArea([&](int x, int y, double, double) {
      float* px = &p_->rgba[(size_t(y) * size_t(p_->width) + size_t(x)) * 4];
      // 0 and 255 stay fixed; an exponent above 1 darkens the tones between and one below 1
      // brightens them: 127.5 with exponent 2 becomes 63.75.
      for (int i = 0; i < 3; ++i) px[i] = float(255.0 * std::pow(px[i] / 255.0, exponent));
    });
  } else if (op == "speckle") {
    double density;
    uint32_t seed;
    if (!(in >> density >> seed) || !ReadColour(in, &c)) return bad();
    Random random(seed);
    ForArea([&](int x, int y, double, double) {
      // One draw per pixel, hit or not, so raising the density with the same seed keeps the old
      // specks and adds new ones.
      if (random.Unit() < density) Blend(x, y, c, 1.0);
    });
  } else if (op == "text") {
    double x, y, height;
    if (!(in >> x >> y >> height) || !ReadColour(in, &c)) return bad();
    std::string text;
    // The rest of the line, inner spaces included. Trailing spaces stay and count in the centring;
    // a '#' cannot appear, as the parser has already cut it off.
    std::getline(in, text);
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return bad();
    if (!Text(x, y, height, c, text.substr(start), error)) return false;
  } else if (op == "cell") {
    std::string name;
    if (!(in >> name)) return bad();
    if (name == "all") {
      area_ = Area{0, 0, double(p_->width), double(p_->height)};
      return true;
    }
    int k;
    if (!(in >> k) || k < 0) return bad();
    int seen = 0;
    // Every squadron's picture has the cells of the squadron entries, whichever it is.
    const bool squadron = name.rfind("SQUAD", 0) == 0;
    for (int32_t e = 1; e < kTextureEntries; ++e) {
      const char* entryName = gTextureTable[e].name;
      const bool ofName = squadron ? e >= kFirstSquadronTexture && e <= kLastSquadronTexture
                                   : entryName != nullptr && name == entryName;
      // `seen` goes up only for matching entries, since the || stops early for the others; K thus
      // counts matches, not table positions.
      if (!ofName || seen++ != k) continue;
      // The cell's u1 and v1 are its last texels, hence the + 1 below: texels 0..63 on a picture
      // 512 wide give the area 0..128.
      TextureCell cell;
      if (!TextureCellOf(e, &cell)) break;
      // Texel coordinates span 0..256 across the picture.
      area_ = Area{cell.u0 / 256.0 * p_->width, cell.v0 / 256.0 * p_->height,
                   (cell.u1 + 1) / 256.0 * p_->width, (cell.v1 + 1) / 256.0 * p_->height};
      return true;
    }
    *error = "no cell " + std::to_string(k) + " of " + name + " in the texture table";
    return false;
  } else {
    *error = "unknown operation: " + line;
    return false;
  }
  return true;
}

}  // namespace

bool PaintedPicture::HasAlpha() const {
  for (size_t i = 3; i < rgba.size(); i += 4) {
    // 254.5 is where Byte starts rounding to 255, so alpha that repeated blending left a hair
    // short of full still counts as opaque.
    if (rgba[i] < 254.5f) return true;
  }
  return false;
}

// Adds to `recipes` without clearing it; after an error, the textures completed before the bad one
// are already in there.
bool ParseTextureRecipes(const std::string& text, const std::vector<int>& theatres,
                         std::vector<TextureRecipe>* recipes, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // The recipes of the latest texture line: one, or one per theatre digit for a starred name. All
  // of them receive the operation lines that follow.
  std::vector<TextureRecipe> current;
  auto flush = [&]() {
    for (TextureRecipe& r : current) recipes->push_back(std::move(r));
    current.clear();
  };
  while (std::getline(in, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    if (first != "texture") {
      if (current.empty()) {
        *error = std::to_string(number) + ": an operation before the first texture";
        return false;
      }
      for (TextureRecipe& r : current) r.lines.push_back(line);
      continue;
    }
    flush();
    std::string name;
    int64_t w = 0, h = 0;
    if (!(words >> name >> w) || !IsPowerOfTwo(w)) {
      *error = std::to_string(number) + ": expected texture NAME SIZE [HEIGHT]";
      return false;
    }
    // Without a height the texture is square.
    if (!(words >> h)) h = w;
    if (!IsPowerOfTwo(h)) {
      *error = std::to_string(number) + ": sizes are powers of two up to 2048";
      return false;
    }
    const size_t star = name.find('*');
    // -1 marks a name without a star, which is used as it stands; with digit 5, "A*B" becomes
    // "A5B".
    const std::vector<int> digits = star == std::string::npos ? std::vector<int>{-1} : theatres;
    for (int d : digits) {
      TextureRecipe r;
      r.name = d < 0 ? name : name.substr(0, star) + std::to_string(d) + name.substr(star + 1);
      r.width = int32_t(w);
      r.height = int32_t(h);
      r.firstLine = number;
      current.push_back(std::move(r));
    }
  }
  // No texture line follows the last texture, so it is handed over here.
  flush();
  return true;
}

bool PaintTexture(const TextureRecipe& recipe, const std::string& fontPath,
                  PaintedPicture* picture, std::string* error) {
  picture->width = recipe.width;
  picture->height = recipe.height;
  // Starts as transparent black. This must come before the Painter, which takes its area from the
  // size and writes straight into these pixels.
  picture->rgba.assign(size_t(recipe.width) * size_t(recipe.height) * 4, 0.0f);
  Painter painter(picture, fontPath);
  for (const std::string& line : recipe.lines) {
    if (!painter.Run(line, error)) {
      *error = recipe.name + ": " + *error;
      return false;
    }
  }
  return true;
}

PaintedPicture HalfSize(const PaintedPicture& picture) {
  PaintedPicture half;
  half.width = std::max(1, picture.width / 2);
  half.height = std::max(1, picture.height / 2);
  half.rgba.assign(size_t(half.width) * size_t(half.height) * 4, 0.0f);
  // 2 along a side that halves and 1 along a side already at 1, so an 8 x 1 picture averages pairs
  // into 4 x 1.
  const int sx = picture.width / half.width, sy = picture.height / half.height;
  for (int y = 0; y < half.height; ++y) {
    for (int x = 0; x < half.width; ++x) {
      for (int i = 0; i < 4; ++i) {
        float sum = 0;
        for (int dy = 0; dy < sy; ++dy) {
          for (int dx = 0; dx < sx; ++dx) {
            sum += picture.rgba[((size_t(y * sy + dy) * size_t(picture.width)) + size_t(x * sx + dx)) * 4 + size_t(i)];
          }
        }
        half.rgba[(size_t(y) * size_t(half.width) + size_t(x)) * 4 + size_t(i)] = sum / float(sx * sy);
      }
    }
  }
  return half;
}

namespace {

// Clamps after rounding, so values outside 0..255 cannot wrap round in the byte.
uint8_t Byte(float v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); }

}  // namespace

std::vector<uint8_t> EncodeTga(const PaintedPicture& picture) {
  const bool alpha = picture.HasAlpha();
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;  // uncompressed true colour
  // Sizes are stored low byte first: 1024 becomes 0, 4.
  out[12] = uint8_t(picture.width);
  out[13] = uint8_t(picture.width >> 8);
  out[14] = uint8_t(picture.height);
  out[15] = uint8_t(picture.height >> 8);
  out[16] = uint8_t(channels * 8);
  out[17] = alpha ? 8 : 0;  // alpha bits; rows from the bottom
  out.reserve(out.size() + size_t(picture.width) * size_t(picture.height) * size_t(channels));
  // The picture holds its top row first and the file its bottom row, so rows are written in
  // reverse; channels go out as blue, green, red.
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) {
      const float* p = &picture.rgba[(size_t(y) * size_t(picture.width) + size_t(x)) * 4];
      out.push_back(Byte(p[2]));
      out.push_back(Byte(p[1]));
      out.push_back(Byte(p[0]));
      if (alpha) out.push_back(Byte(p[3]));
    }
  }
  return out;
}

std::vector<uint8_t> Encode3df(const PaintedPicture& picture) {
  // Decided once on the full picture: the header names a single format for all the levels.
  const bool alpha = picture.HasAlpha();
  const int largest = std::max(picture.width, picture.height);
  // The longer side over the shorter, with 1 for the other: 256 x 64 gives "4 1", 64 x 256 gives
  // "1 4".
  const int wide = picture.width >= picture.height ? picture.width / picture.height : 1;
  const int tall = picture.height > picture.width ? picture.height / picture.width : 1;
  std::string header = "3df v1.0\n";
  header += alpha ? "argb4444\n" : "rgb565\n";
  header += "lod range: " + std::to_string(largest) + " 1\n";
  header += "aspect ratio: " + std::to_string(wide) + " " + std::to_string(tall) + "\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  PaintedPicture level = picture;
  for (;;) {
    for (size_t i = 0; i < level.rgba.size(); i += 4) {
      const uint32_t r = Byte(level.rgba[i]), g = Byte(level.rgba[i + 1]),
                     b = Byte(level.rgba[i + 2]), a = Byte(level.rgba[i + 3]);
      const uint16_t texel = alpha ? uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4)
                                   : uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
      // High byte first, unlike the TGA sizes: red 255, green 128, blue 0 packs to 0xFC00 and is
      // written as FC 00.
      out.push_back(uint8_t(texel >> 8));
      out.push_back(uint8_t(texel));
    }
    // HalfSize holds a side at 1 while the other still shrinks, so 8 x 2 goes through 4 x 1 and 2
    // x 1 and the loop ends.
    if (level.width == 1 && level.height == 1) break;
    level = HalfSize(level);
  }
  return out;
}
