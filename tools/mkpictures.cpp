// mkpictures <list> <source folder> <resources folder>: makes the shell's pictures, palettes and
// cursors from their editable sources (see data/shell/pictures.txt for the list's form). SVG
// sources are rasterised with librsvg, PNG ones read with cairo; pictures are quantised to
// their palette (nearest colour, optionally with an ordered dither that keeps gradients smooth)
// and written as 8-bit bitmaps with that palette as their colour table.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "file_output.h"
#include "picture_writer.h"

// Fontconfig and GLib (under librsvg's text) keep their caches until the process ends.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// Turns each entry of a list into one file under PALETTE, BITMAP or CURSOR, named by its id.
// Sources of pictures and cursors first become a Raster, with straight alpha whatever the format.
// A picture then goes through an optional crop, optional lighting and the mapping to palette
// indices, in that order, while a cursor keeps its full colour and alpha. Palettes are remembered
// by id as the list is read, so a palette's line must come before the pictures that use it. The
// first bad line ends the run, and files written before it stay.
struct Raster {
  int32_t width = 0, height = 0;
  // Rows are packed without padding, so pixel (x, y) sits at y * width + x.
  std::vector<uint32_t> argb;  // straight (not premultiplied) 0xAARRGGBB
};

// The length test comes first because a name shorter than the suffix would make the start position
// wrap round. The match is case sensitive, so ".PNG" does not count as ".png".
bool EndsWith(const std::string& s, const char* suffix) {
  const std::string t(suffix);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Copies a cairo image into a Raster; the caller still destroys the surface. Cairo reports a
// failed load or creation through the surface's status rather than a null pointer, so the status
// is tested before the pixels are touched.
bool FromSurface(cairo_surface_t* surface, Raster* out) {
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
  cairo_surface_flush(surface);
  out->width = cairo_image_surface_get_width(surface);
  out->height = cairo_image_surface_get_height(surface);
  // Cairo may pad its rows, so the source is stepped by this stride in bytes.
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  out->argb.resize(size_t(out->width) * size_t(out->height));
  for (int32_t y = 0; y < out->height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int32_t x = 0; x < out->width; ++x) {
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      // A colour stored as 64 at alpha 128 becomes (64 * 255 + 64) / 128 = 128; adding a / 2
      // rounds to the nearest value. Alpha 255 needs no change, and alpha 0 would divide by zero.
      if (a > 0 && a < 255) {  // undo cairo's premultiplied alpha
        r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
        g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
        b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
      }
      out->argb[size_t(y) * size_t(out->width) + size_t(x)] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  return true;
}

// The suffix alone picks the reader: anything that does not end in ".png" goes to librsvg. Each
// way out releases the handle, surface and GError it still holds.
bool Rasterise(const std::string& path, Raster* out, std::string* error) {
  if (EndsWith(path, ".png")) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    const bool ok = FromSurface(s, out);
    cairo_surface_destroy(s);
    if (!ok) *error = "cannot read " + path;
    return ok;
  }
  GError* gerror = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &gerror);
  if (handle == nullptr) {
    *error = "cannot read " + path + (gerror ? std::string(": ") + gerror->message : "");
    if (gerror) g_error_free(gerror);
    return false;
  }
  gdouble w = 0, h = 0;
  // An SVG sized only in percentages has no pixel size and is refused here, as are sides below 1
  // or above 4096, before a surface is allocated.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w < 1 || h < 1 ||
      w > 4096 || h > 4096) {
    *error = path + " has no size in pixels (give the svg a width and height)";
    g_object_unref(handle);
    return false;
  }
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::lround(w)), int(std::lround(h)));
  cairo_t* cr = cairo_create(surface);
  // The viewport uses the same rounding as the surface, so a width of 31.6 gives 32 for both.
  const RsvgRectangle viewport{0, 0, double(std::lround(w)), double(std::lround(h))};
  const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &gerror);
  cairo_destroy(cr);
  g_object_unref(handle);
  if (!drawn) {
    *error = "cannot draw " + path + (gerror ? std::string(": ") + gerror->message : "");
    if (gerror) g_error_free(gerror);
    cairo_surface_destroy(surface);
    return false;
  }
  const bool ok = FromSurface(surface, out);
  cairo_surface_destroy(surface);
  return ok;
}

// Compares squared distances in RGB, which needs no square root. The largest possible is 3 * 255 *
// 255 = 195075, well under the starting value, so the first entry is always taken; later ones must
// be strictly closer, so ties keep the lower index. The result holds an index only up to 255.
uint8_t Nearest(const std::vector<PaletteColour>& palette, int r, int g, int b) {
  int best = 0, bestDistance = 1 << 30;
  for (size_t i = 0; i < palette.size(); ++i) {
    const int dr = palette[i].red - r, dg = palette[i].green - g, db = palette[i].blue - b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = int(i);
    }
  }
  return uint8_t(best);
}

// The picture in palette indices; transparent parts show black. The dither spreads the error of
// a flat palette over a 4 x 4 pattern (about half the step between its levels).
std::vector<uint8_t> Quantise(const Raster& raster, const std::vector<PaletteColour>& palette,
                              bool dither) {
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  std::vector<uint8_t> out(raster.argb.size());
  for (int32_t y = 0; y < raster.height; ++y) {
    for (int32_t x = 0; x < raster.width; ++x) {
      const uint32_t p = raster.argb[size_t(y) * size_t(raster.width) + size_t(x)];
      const int a = int(p >> 24);
      // Multiplying by alpha lays the pixel over black: red 200 at alpha 128 gives 200 * 128 / 255
      // = 100.
      int r = int((p >> 16) & 255) * a / 255, g = int((p >> 8) & 255) * a / 255,
          b = int(p & 255) * a / 255;
      if (dither) {
        // The matrix values 0 to 15 become offsets from -12 to 11, as in (15 - 8) * 51 / 32 = 11.
        // All three channels get the same offset, so the dither shifts brightness rather than hue,
        // and the clamp keeps them within a byte.
        const int offset = (kBayer[y & 3][x & 3] - 8) * 51 / 32;
        r = std::clamp(r + offset, 0, 255);
        g = std::clamp(g + offset, 0, 255);
        b = std::clamp(b + offset, 0, 255);
      }
      out[size_t(y) * size_t(raster.width) + size_t(x)] = Nearest(palette, r, g, b);
    }
  }
  return out;
}

// A part of a picture: the objects of a room are cut from the room's own picture, so that they
// match what lies under them.
Raster Crop(const Raster& source, int32_t x, int32_t y, int32_t w, int32_t h) {
  // Does no bounds check of its own: the rectangle must lie inside the source, which main tests
  // before calling.
  Raster out;
  out.width = w;
  out.height = h;
  out.argb.resize(size_t(w) * size_t(h));
  for (int32_t row = 0; row < h; ++row) {
    for (int32_t col = 0; col < w; ++col) {
      out.argb[size_t(row) * size_t(w) + size_t(col)] =
          source.argb[size_t(y + row) * size_t(source.width) + size_t(x + col)];
    }
  }
  return out;
}

// The highlighted state of a part: brighter and warmer, as under a desk lamp, with a thin amber
// edge that says it can be clicked.
void Light(Raster* raster) {
  for (int32_t y = 0; y < raster->height; ++y) {
    for (int32_t x = 0; x < raster->width; ++x) {
      uint32_t& p = raster->argb[size_t(y) * size_t(raster->width) + size_t(x)];
      const bool edge = x == 0 || y == 0 || x == raster->width - 1 || y == raster->height - 1;
      if (edge) {
        // The edge replaces alpha too, so it is opaque even where the part was transparent.
        p = 0xFFFFC040u;
        continue;
      }
      const int r = int((p >> 16) & 255), g = int((p >> 8) & 255), b = int(p & 255);
      // Black becomes (34, 26, 6) and mid grey 128 becomes (200, 192, 159): red gains most and
      // blue least, which gives the warmth. Sums past 255 are capped so that they cannot spill
      // into the next channel.
      const int nr = std::min(255, r * 13 / 10 + 34), ng = std::min(255, g * 13 / 10 + 26),
                nb = std::min(255, b * 12 / 10 + 6);
      p = (p & 0xFF000000u) | uint32_t(nr) << 16 | uint32_t(ng) << 8 | uint32_t(nb);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mkpictures <list> <source folder> <resources folder>\n");
    return 2;
  }
  const std::string listPath = argv[1], sources = argv[2], resources = argv[3];
  std::ifstream list(listPath);
  if (!list) {
    std::fprintf(stderr, "mkpictures: cannot read %s\n", listPath.c_str());
    return 1;
  }
  std::map<uint32_t, std::vector<PaletteColour>> palettes;
  // A source named by several pictures (a room and the parts of it that light up) is drawn once.
  std::map<std::string, Raster> rasters;
  std::string line, error;
  int lineNumber = 0, made = 0;
  // Captures by reference, so it reports the line being read at the time, and returns 1 so that
  // callers can write "return fail(...)".
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "mkpictures: %s line %d: %s\n", listPath.c_str(), lineNumber, why.c_str());
    return 1;
  };
  while (std::getline(list, line)) {
    ++lineNumber;
    const size_t hash = line.find('#');
    // Everything from '#' on is a comment, so a source name cannot contain that character.
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream fields(line);
    std::string kind, source;
    uint32_t id = 0;
    // Blank and comment-only lines yield no word and are skipped, though they still count in the
    // line number.
    if (!(fields >> kind)) continue;
    if (!(fields >> id >> source)) return fail("expected <kind> <id> <source>");
    const std::string path = sources + "/" + source;
    std::vector<uint8_t> bytes;
    std::string folder;
    if (kind == "palette") {
      std::vector<PaletteColour> colours;
      if (!ReadGimpPalette(path, &colours, &error)) return fail(error);
      bytes = EncodeRiffPalette(colours);
      palettes[id] = colours;
      folder = "PALETTE/" + std::to_string(id) + ".pal";
    } else if (kind == "picture") {
      uint32_t paletteId = 0;
      std::string option;
      if (!(fields >> paletteId)) return fail("a picture needs its palette id");
      bool dither = false, lit = false;
      int32_t cropX = 0, cropY = 0, cropW = 0, cropH = 0;
      while (fields >> option) {
        if (option == "dither") {
          dither = true;
        } else if (option == "lit") {
          lit = true;
        } else if (option.rfind("crop=", 0) == 0) {
          // A zero or negative width or height is refused here, which lets cropW > 0 mean "a crop
          // was asked for" further down.
          if (std::sscanf(option.c_str() + 5, "%d,%d,%d,%d", &cropX, &cropY, &cropW, &cropH) != 4 ||
              cropX < 0 || cropY < 0 || cropW <= 0 || cropH <= 0) {
            return fail("crop=X,Y,W,H wants a rectangle");
          }
        } else {
          return fail("unknown option \"" + option + "\"");
        }
      }
      auto palette = palettes.find(paletteId);
      if (palette == palettes.end()) return fail("palette " + std::to_string(paletteId) + " is not listed above");
      Raster raster;
      auto cached = rasters.find(path);
      if (cached != rasters.end()) {
        // A copy is taken because cropping and lighting change the raster, while the cached one
        // must stay whole and unlit for the next picture.
        raster = cached->second;
      } else {
        if (!Rasterise(path, &raster, &error)) return fail(error);
        rasters[path] = raster;
      }
      if (cropW > 0) {
        // With crop=10,20,64,32 the source must be at least 74 wide and 52 high.
        if (cropX + cropW > raster.width || cropY + cropH > raster.height) {
          return fail("the crop lies outside the source");
        }
        raster = Crop(raster, cropX, cropY, cropW, cropH);
      }
      // Lighting follows the crop so that the amber edge runs round the part, and precedes
      // quantising so that its colours are mapped to the palette.
      if (lit) Light(&raster);
      std::vector<PaletteColour> table = palette->second;
      // The colour table is filled up to 256 entries with black. Quantising uses the unpadded
      // palette, so no pixel points at the filler.
      table.resize(256, PaletteColour{0, 0, 0});
      bytes = EncodeDib8(Quantise(raster, palette->second, dither), raster.width, raster.height,
                         table);
      folder = "BITMAP/" + std::to_string(id) + ".bmp";
    } else if (kind == "cursor") {
      int32_t hotX = -1, hotY = -1;
      if (!(fields >> hotX >> hotY)) return fail("a cursor needs its hot spot");
      Raster raster;
      if (!Rasterise(path, &raster, &error)) return fail(error);
      // The hot spot counts from 0, so a cursor 32 pixels wide takes 0 to 31.
      if (hotX < 0 || hotY < 0 || hotX >= raster.width || hotY >= raster.height) {
        return fail("the hot spot lies outside the cursor");
      }
      std::vector<uint32_t> rgba(raster.argb.size());
      for (size_t i = 0; i < rgba.size(); ++i) {
        const uint32_t p = raster.argb[i];
        // Swaps red and blue and leaves green and alpha in place: 0xFF112233 becomes 0xFF332211.
        rgba[i] = (p & 0xFF000000u) | (p >> 16 & 255) | (p & 0xFF00u) | (p & 255) << 16;
      }
      bytes = EncodeCursorFile(rgba, raster.width, raster.height, hotX, hotY);
      folder = "CURSOR/" + std::to_string(id) + ".cur";
    } else {
      return fail("unknown kind \"" + kind + "\"");
    }
    if (!WriteBinaryFile(resources + "/" + folder, bytes, &error)) return fail(error);
    ++made;
  }
  std::printf("mkpictures: %d resources\n", made);
  return 0;
}
