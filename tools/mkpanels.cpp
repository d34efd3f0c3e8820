// mkpanels <folder of SVG pictures> <out folder>: renders the cockpit panel pictures, drawn as SVG
// for a panel 1024 pixels wide, at the three display widths, quantises them to the cockpit's
// fixed palette colours and writes them as run-length pictures named as the cockpit loads them
// ("64080" is the forward panel at 640 pixels, "10248" + "4" the view back at 1024).
//
// The pictures: panel_forward.svg (entry 0, the forward view; one and a half screens tall, so
// the lower instruments come into view when the panel is raised) and panel_back.svg (entry 4,
// the view back over the seat). Pixels less than half opaque stay transparent: the 3D view
// shows through them. The indicator lamps' faces (lamps.txt) are drawn lit and dark at each
// width's lamp sizes as plain pictures ("IND0_00_ON": one byte a pixel, rows from the top).
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_output.h"
#include "flight/cockpit_display.h"
#include "flight/cockpit_instruments.h"
#include "graphics/flight_palette.h"
#include "rle_picture.h"

// Fontconfig and GLib (under librsvg's text) keep their caches until the process ends.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

struct Picture {
  const char* file;
  int32_t entry;
  int32_t screens2;  // height in half screens
};
constexpr Picture kPictures[] = {{"panel_forward.svg", 0, 3}, {"panel_back.svg", 4, 2}};
constexpr int32_t kWidths[] = {640, 800, 1024};

// The panel is drawn in the lit fixed colours of the cockpit (they dim with the instrument
// lighting) and the black, the instrument background and the panel black of the displays. Ties
// go to the earlier entry: pure black is 246, the colour the cockpit frame is drawn in.
constexpr uint8_t kPanelSlots[] = {246, 12, 15, 1, 2, 3, 4,  5,  6,  7,
                                   8,   9,  10, 11, 13, 14, 16, 17, 20, 21};

uint8_t NearestSlot(uint32_t r, uint32_t g, uint32_t b) {
  uint8_t best = kPanelSlots[0];
  int64_t bestDistance = INT64_MAX;
  for (uint8_t slot : kPanelSlots) {
    const uint32_t c = GetFixedSlotTableColour(slot);
    const int64_t dr = int64_t(c & 0xFF) - r, dg = int64_t((c >> 8) & 0xFF) - g,
                  db = int64_t((c >> 16) & 0xFF) - b;
    const int64_t d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = slot;
    }
  }
  return best;
}

bool Render(const std::string& path, int32_t width, int32_t height, std::vector<uint8_t>* out) {
  GError* error = nullptr;
  RsvgHandle* svg = rsvg_handle_new_from_file(path.c_str(), &error);
  if (svg == nullptr) {
    std::fprintf(stderr, "mkpanels: %s: %s\n", path.c_str(), error ? error->message : "unreadable");
    if (error) g_error_free(error);
    return false;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport{0, 0, double(width), double(height)};
  const bool drawn = rsvg_handle_render_document(svg, cr, &viewport, &error) != 0;
  if (!drawn) {
    std::fprintf(stderr, "mkpanels: %s: %s\n", path.c_str(), error ? error->message : "not drawn");
    if (error) g_error_free(error);
  }
  cairo_surface_flush(surface);
  out->assign(size_t(width) * size_t(height), kRleTransparent);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int32_t stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; drawn && y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = row[x];  // premultiplied ARGB in the machine's byte order
      const uint32_t a = p >> 24;
      if (a < 128) continue;
      const uint32_t r = ((p >> 16) & 0xFF) * 255 / a, g = ((p >> 8) & 0xFF) * 255 / a,
                     b = (p & 0xFF) * 255 / a;
      (*out)[size_t(y) * size_t(width) + size_t(x)] = NearestSlot(r, g, b);
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  g_object_unref(svg);
  return drawn;
}

// --- The indicator lamps ----------------------------------------------------------------------

struct LampFace {
  int32_t picture = -1;
  uint32_t lit = 0, dark = 0;  // 0xRRGGBB
  std::vector<std::string> lines;
};

bool ReadLampFaces(const std::string& path, std::vector<LampFace>* faces) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "mkpanels: cannot read %s\n", path.c_str());
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    LampFace f;
    std::string colour, label;
    words >> f.picture >> colour;
    std::getline(words, label);
    if (f.picture < 0 || f.picture > 99) {
      std::fprintf(stderr, "mkpanels: %s: bad lamp line '%s'\n", path.c_str(), line.c_str());
      return false;
    }
    if (colour == "red") f.lit = 0xFF1414, f.dark = 0x330E0E;
    else if (colour == "amber") f.lit = 0xFFD232, f.dark = 0x331C05;
    else if (colour == "green") f.lit = 0x00FF00, f.dark = 0x002000;
    else if (colour == "white") f.lit = 0xFFFFC8, f.dark = 0x313234;
    else {
      std::fprintf(stderr, "mkpanels: %s: unknown lamp colour '%s'\n", path.c_str(), colour.c_str());
      return false;
    }
    size_t start = label.find_first_not_of(' ');
    label = start == std::string::npos ? "" : label.substr(start);
    for (size_t at = 0; !label.empty();) {
      const size_t slash = label.find('/', at);
      f.lines.push_back(label.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
      if (slash == std::string::npos) break;
      at = slash + 1;
    }
    faces->push_back(f);
  }
  return true;
}

// The lamp's colours and the panel's black and greys.
constexpr uint32_t kLampColours[][2] = {
    {246, 0x000000}, {11, 0x242526}, {10, 0x313234}, {7, 0x585B60}, {242, 0xFF1414},
    {14, 0x330E0E},  {243, 0xFFD232}, {21, 0x331C05}, {254, 0x00FF00}, {250, 0x002000},
    {245, 0xFFFFC8}, {1, 0xFEFEFE},
};

uint8_t NearestLampSlot(uint32_t r, uint32_t g, uint32_t b) {
  uint8_t best = 246;
  int64_t bestDistance = INT64_MAX;
  for (const auto& c : kLampColours) {
    const int64_t dr = int64_t(c[1] >> 16) - r, dg = int64_t((c[1] >> 8) & 0xFF) - g,
                  db = int64_t(c[1] & 0xFF) - b;
    const int64_t d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = uint8_t(c[0]);
    }
  }
  return best;
}

// One face: a dark bezel, the window in the lit or dark colour, the label in black on a lit
// window and in the lit colour, dimmed, on a dark one. Rows from the top, one byte a pixel.
std::vector<uint8_t> DrawLamp(const LampFace& f, int32_t width, int32_t height, bool on) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  auto set = [&](uint32_t rgb) {
    cairo_set_source_rgb(cr, (rgb >> 16) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
  };
  set(0x242526);
  cairo_paint(cr);
  const double inset = width >= 12 && height >= 8 ? 1.0 : 0.0;
  set(on ? f.lit : f.dark);
  cairo_rectangle(cr, inset, inset, width - 2 * inset, height - 2 * inset);
  cairo_fill(cr);
  if (!f.lines.empty() && height >= 7) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    const double lines = double(f.lines.size());
    double size = (height - 2 * inset) / lines * 0.95;
    for (const std::string& l : f.lines) {
      cairo_set_font_size(cr, size);
      cairo_text_extents_t e;
      cairo_text_extents(cr, l.c_str(), &e);
      if (e.x_advance > width - 2 * inset - 1) size *= (width - 2 * inset - 1) / e.x_advance;
    }
    cairo_set_font_size(cr, size);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    set(on ? 0x000000 : (f.lit & 0xFEFEFE) >> 1);
    const double lineHeight = (height - 2 * inset) / lines;
    for (size_t i = 0; i < f.lines.size(); ++i) {
      cairo_text_extents_t e;
      cairo_text_extents(cr, f.lines[i].c_str(), &e);
      const double x = (width - e.x_advance) / 2;
      const double y = inset + lineHeight * double(i) + (lineHeight + e.height) / 2;
      cairo_move_to(cr, x, y);
      cairo_show_text(cr, f.lines[i].c_str());
    }
  }
  cairo_surface_flush(surface);
  std::vector<uint8_t> out(size_t(width) * size_t(height));
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int32_t stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      out[size_t(y) * size_t(width) + size_t(x)] =
          NearestLampSlot((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return out;
}

bool WriteLamps(const std::string& in, const std::string& out) {
  std::vector<LampFace> faces;
  if (!ReadLampFaces(in + "/lamps.txt", &faces)) return false;
  for (int32_t w = 0; w < 3; ++w) {
    std::vector<bool> done(100, false);
    for (const LampRow& row : kLampTable) {
      if (done[row.picture]) continue;
      done[row.picture] = true;
      const LampFace* face = nullptr;
      for (const LampFace& f : faces)
        if (f.picture == row.picture) face = &f;
      if (face == nullptr) {
        std::fprintf(stderr, "mkpanels: lamps.txt has no face for picture %d\n", row.picture);
        return false;
      }
      for (bool on : {true, false}) {
        char name[20];
        std::snprintf(name, sizeof name, "IND%d_%02d_%s", w, row.picture, on ? "ON" : "OFF");
        std::string error;
        if (!WriteBinaryFile(out + "/" + name, DrawLamp(*face, row.at[w][2], row.at[w][3], on), &error)) {
          std::fprintf(stderr, "mkpanels: %s\n", error.c_str());
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkpanels <folder of SVG pictures> <out folder>\n");
    return 2;
  }
  const std::string in = argv[1], out = argv[2];
  for (const Picture& p : kPictures) {
    for (int32_t width : kWidths) {
      const int32_t height = width * 3 / 4 * p.screens2 / 2;
      std::vector<uint8_t> pixels;
      if (!Render(in + "/" + p.file, width, height, &pixels)) return 1;
      char name[16];
      PanelPictureName(name, sizeof name, width, p.entry);
      std::string error;
      if (!WriteBinaryFile(out + "/" + name, EncodeRlePicture(pixels, width, height), &error)) {
        std::fprintf(stderr, "mkpanels: %s\n", error.c_str());
        return 1;
      }
    }
  }
  return WriteLamps(in, out) ? 0 : 1;
}
