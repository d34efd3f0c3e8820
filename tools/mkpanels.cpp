// mkpanels <folder of SVG pictures> <out folder>: renders the cockpit panel pictures, drawn as SVG
// for a panel 1024 pixels wide, at the three display widths, quantises them to the cockpit's
// fixed palette colours and writes them as run-length pictures named as the cockpit loads them
// ("64080" is the forward panel at 640 pixels, "10248" + "4" the view back at 1024).
//
// The pictures: panel_forward.svg (entry 0, the forward view; one and a half screens tall, so
// the lower instruments come into view when the panel is raised) and panel_back.svg (entry 4,
// the view back over the seat). Pixels less than half opaque stay transparent: the 3D view
// shows through them.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "file_output.h"
#include "flight/cockpit_display.h"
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
  return 0;
}
