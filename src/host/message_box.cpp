#include "host/message_box.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/fonts.h"
#include "host/host.h"
#include "host/keys.h"

namespace host {

namespace {

std::vector<std::string> gShown;
constexpr size_t kKeptBoxes = 256;

constexpr int kMargin = 12;
constexpr int kTitleHeight = 18;
constexpr int kButtonWidth = 64, kButtonHeight = 20;
constexpr uint32_t kPaper = 0xE8E4D0, kInk = 0x303028, kTitle = 0x1C2C58, kTitleInk = 0xF0F0E0;
constexpr uint32_t kButton = 0xC8C4B0;
constexpr uint16_t kKeypadEnterScan = 0x9C;

struct Rect {
  int x, y, w, h;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// The text's lines as wide as `width` at most: its own line breaks kept, words moved down.
std::vector<std::string> WrapText(int font, const std::string& text, int width) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string paragraph = text.substr(start, end - start);
    std::string line;
    size_t at = 0;
    while (at < paragraph.size()) {
      const size_t space = std::min(paragraph.find(' ', at), paragraph.size());
      const std::string word = paragraph.substr(at, space - at);
      const std::string longer = line.empty() ? word : line + " " + word;
      if (!line.empty() && MeasureText(font, longer.data(), longer.size()) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = longer;
      }
      at = space + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Pixels to draw on: 32-bit 0x00RRGGBB ones, or 8-bit ones through a palette (text without
// blended edges, each colour the palette's nearest).
struct Canvas {
  uint32_t* pixels32 = nullptr;
  uint8_t* pixels8 = nullptr;
  int width = 0, height = 0, pitch = 0;  // pitch in pixels
  PaletteEntry palette[256] = {};
};

class Painter {
 public:
  explicit Painter(Canvas& canvas) : c_(canvas) {}
  int width() const { return c_.width; }
  int height() const { return c_.height; }
  bool indexed() const { return c_.pixels8 != nullptr; }

  std::vector<uint8_t> Save() const {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < c_.height; ++y) {
      const uint8_t* row = Row(y);
      bytes.insert(bytes.end(), row, row + RowBytes());
    }
    return bytes;
  }
  void Restore(const std::vector<uint8_t>& bytes) {
    for (int y = 0; y < c_.height && (size_t(y) + 1) * RowBytes() <= bytes.size(); ++y) {
      std::memcpy(const_cast<uint8_t*>(Row(y)), bytes.data() + size_t(y) * RowBytes(), RowBytes());
    }
  }

  void Fill(const Rect& r, uint32_t colour) {
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, c_.height); ++y) {
      for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, c_.width); ++x) Plot(x, y, colour, 255);
    }
  }
  void Frame(const Rect& r, uint32_t colour) {
    Fill(Rect{r.x, r.y, r.w, 1}, colour);
    Fill(Rect{r.x, r.y + r.h - 1, r.w, 1}, colour);
    Fill(Rect{r.x, r.y, 1, r.h}, colour);
    Fill(Rect{r.x + r.w - 1, r.y, 1, r.h}, colour);
  }
  void Text(int font, const std::string& text, int x, int y, uint32_t colour) {
    TextMask mask;
    if (text.empty() || !RenderText(font, text.data(), text.size(), indexed(), &mask)) return;
    for (int my = 0; my < mask.height; ++my) {
      for (int mx = 0; mx < mask.width; ++mx) {
        const uint8_t cover = mask.coverage[size_t(my) * size_t(mask.width) + size_t(mx)];
        if (cover != 0 && x + mx >= 0 && x + mx < c_.width && y + my >= 0 && y + my < c_.height) {
          Plot(x + mx, y + my, colour, cover);
        }
      }
    }
  }

 private:
  size_t RowBytes() const { return size_t(c_.width) * (indexed() ? 1 : 4); }
  const uint8_t* Row(int y) const {
    return indexed() ? c_.pixels8 + size_t(y) * size_t(c_.pitch)
                     : reinterpret_cast<const uint8_t*>(c_.pixels32 + size_t(y) * size_t(c_.pitch));
  }
  void Plot(int x, int y, uint32_t colour, uint8_t coverage) {
    if (indexed()) {
      c_.pixels8[size_t(y) * size_t(c_.pitch) + size_t(x)] = Nearest(colour);
      return;
    }
    uint32_t& p = c_.pixels32[size_t(y) * size_t(c_.pitch) + size_t(x)];
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t a = (colour >> shift) & 0xFF, b = (p >> shift) & 0xFF;
      out |= ((a * coverage + b * (255u - coverage)) / 255u) << shift;
    }
    p = out;
  }
  uint8_t Nearest(uint32_t colour) const {
    int best = 0;
    int64_t bestDistance = INT64_MAX;
    for (int i = 0; i < 256; ++i) {
      const int64_t dr = int64_t(c_.palette[i].r) - int64_t(colour >> 16 & 0xFF);
      const int64_t dg = int64_t(c_.palette[i].g) - int64_t(colour >> 8 & 0xFF);
      const int64_t db = int64_t(c_.palette[i].b) - int64_t(colour & 0xFF);
      const int64_t d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    return uint8_t(best);
  }

  Canvas& c_;
};

// The box's faces: a regular and a bold one of the interface family.
struct BoxFaces {
  int font = 0, bold = 0;
  FontMetrics metrics{};
  bool Open() {
    font = OpenFont(FontFamily::SansSerif, 13, false);
    bold = OpenFont(FontFamily::SansSerif, 13, true);
    return font != 0 && bold != 0 && GetFontMetrics(font, &metrics);
  }
};

// The box's size for `text` when it may be `maxWidth` wide and `maxHeight` high.
Rect BoxSize(const BoxFaces& faces, const char* text, int maxWidth, int maxHeight) {
  const int width = std::min(420, maxWidth);
  const std::vector<std::string> lines = WrapText(faces.font, text, width - 2 * kMargin);
  const int height = std::min(maxHeight, kTitleHeight + kMargin + int(lines.size()) * faces.metrics.height +
                                             kMargin + kButtonHeight + kMargin);
  return Rect{0, 0, width, height};
}

// Draws the box at `box`: the caption on its title strip, the text, the OK button (its place
// goes to `ok`).
void DrawBox(Painter& p, const BoxFaces& faces, const Rect& box, const char* caption, const char* text,
             Rect* ok) {
  const std::vector<std::string> lines = WrapText(faces.font, text, box.w - 2 * kMargin);
  const int lineHeight = faces.metrics.height;
  *ok = Rect{box.x + (box.w - kButtonWidth) / 2, box.y + box.h - kMargin - kButtonHeight, kButtonWidth,
             kButtonHeight};
  p.Fill(box, kPaper);
  p.Fill(Rect{box.x, box.y, box.w, kTitleHeight}, kTitle);
  p.Frame(box, kInk);
  p.Text(faces.bold, caption, box.x + 6, box.y + (kTitleHeight - lineHeight) / 2, kTitleInk);
  int y = box.y + kTitleHeight + kMargin;
  for (const std::string& line : lines) {
    if (y + lineHeight > ok->y - 4) break;
    p.Text(faces.font, line, box.x + kMargin, y, kInk);
    y += lineHeight;
  }
  p.Fill(*ok, kButton);
  p.Frame(*ok, kInk);
  const int32_t okWidth = MeasureText(faces.bold, "OK", 2);
  p.Text(faces.bold, "OK", ok->x + (ok->w - okWidth) / 2, ok->y + (ok->h - lineHeight) / 2, kInk);
}

// The window's surface as a canvas, locked while it lives.
class LockedScreen {
 public:
  explicit LockedScreen(bool indexed) : indexed_(indexed) {
    if (indexed_) {
      GetPalette8(canvas_.palette);
      const Surface8 s = LockSurface8();
      canvas_.pixels8 = s.pixels;
      canvas_.width = s.width, canvas_.height = s.height, canvas_.pitch = s.pitch;
    } else {
      const Surface32 s = LockSurface32();
      canvas_.pixels32 = s.pixels;
      canvas_.width = s.width, canvas_.height = s.height, canvas_.pitch = s.pitch;
    }
  }
  ~LockedScreen() {
    if (indexed_) {
      UnlockSurface8(true);
    } else {
      UnlockSurface32(true);
    }
  }
  Canvas& canvas() { return canvas_; }

 private:
  bool indexed_;
  Canvas canvas_;
};

// The box drawn over the window's picture, waiting for Enter, Escape, a click on OK or the
// window's close; the picture is given back afterwards. False when there is nothing to draw on
// or no face to draw with.
bool ShowDrawnBox(const char* caption, const char* text) {
  if (!IsWindowOpen() || IsGlContextOpen()) return false;
  BoxFaces faces;
  if (!faces.Open()) return false;
  const bool indexed = GetScreenMode() == ScreenMode::Indexed8;
  std::vector<uint8_t> saved;
  Rect ok{};
  auto draw = [&](bool first) {
    LockedScreen screen(indexed);
    Painter p(screen.canvas());
    if (p.width() < 2 * kMargin + kButtonWidth || p.height() < 4 * kMargin) return false;
    if (first) saved = p.Save();
    Rect box = BoxSize(faces, text, p.width() - 16, p.height() - 16);
    box.x = (p.width() - box.w) / 2;
    box.y = (p.height() - box.h) / 2;
    DrawBox(p, faces, box, caption, text, &ok);
    return true;
  };
  if (!draw(true)) return false;
  PresentNow();
  bool pressedOnOk = false;
  for (bool done = false; !done && IsWindowOpen();) {
    Event e;
    if (!WaitEvent(&e, 100)) continue;
    switch (e.type) {
      case EventType::KeyDown:
        done = e.key.repeat == 0 && (e.key.vk == kVkReturn || e.key.vk == kVkEscape ||
                                     e.key.scan == kKeypadEnterScan);
        break;
      case EventType::MouseDown:
        pressedOnOk = e.mouse.button == kMouseLeft && ok.Contains(e.mouse.x, e.mouse.y);
        break;
      case EventType::MouseUp:
        done = pressedOnOk && e.mouse.button == kMouseLeft && ok.Contains(e.mouse.x, e.mouse.y);
        pressedOnOk = false;
        break;
      case EventType::CloseRequested: {
        // The box gives way, and the program still hears that it is to close.
        done = true;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        break;
      }
      case EventType::Exposed: draw(false); break;
      default: break;
    }
  }
  {
    LockedScreen screen(indexed);
    Painter p(screen.canvas());
    p.Restore(saved);
  }
  PresentNow();
  return true;
}

// The box as a window of its own, centred on the display: where the game has no window yet (a
// copy refused before it opens one) or shows an OpenGL picture that cannot be drawn over. It
// waits as the drawn box does; a quit asked of the program meanwhile closes it and is heard by
// the program afterwards. False when no such window can be made.
bool ShowBoxInOwnWindow(const char* caption, const char* text) {
  BoxFaces faces;
  if (!faces.Open()) return false;
  SDL_DisplayMode desktop{};
  const int maxHeight = SDL_GetDesktopDisplayMode(0, &desktop) == 0 ? std::max(desktop.h - 64, 120) : 600;
  const Rect box = BoxSize(faces, text, 420, maxHeight);
  SDL_Window* window = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, box.w,
                                        box.h, SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
  if (window == nullptr) return false;
  const uint32_t id = SDL_GetWindowID(window);
  std::vector<uint32_t> pixels(size_t(box.w) * size_t(box.h), 0);
  Canvas canvas;
  canvas.pixels32 = pixels.data();
  canvas.width = box.w, canvas.height = box.h, canvas.pitch = box.w;
  Painter painter(canvas);
  Rect ok{};
  DrawBox(painter, faces, box, caption, text, &ok);
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), box.w, box.h, 32, box.w * 4,
                                                            SDL_PIXELFORMAT_RGB888);
  auto show = [&] {
    SDL_Surface* shown = SDL_GetWindowSurface(window);
    if (shown == nullptr || picture == nullptr) return false;
    SDL_BlitSurface(picture, nullptr, shown, nullptr);
    return SDL_UpdateWindowSurface(window) == 0;
  };
  if (!show()) {
    if (picture != nullptr) SDL_FreeSurface(picture);
    SDL_DestroyWindow(window);
    return false;
  }
  SDL_RaiseWindow(window);
  bool pressedOnOk = false, quit = false;
  for (bool done = false; !done;) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 100) == 0) continue;
    switch (e.type) {
      case SDL_KEYDOWN:
        done = e.key.windowID == id && e.key.repeat == 0 &&
               (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER ||
                e.key.keysym.sym == SDLK_ESCAPE);
        break;
      case SDL_MOUSEBUTTONDOWN:
        pressedOnOk = e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT &&
                      ok.Contains(e.button.x, e.button.y);
        break;
      case SDL_MOUSEBUTTONUP:
        done = pressedOnOk && e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT &&
               ok.Contains(e.button.x, e.button.y);
        pressedOnOk = false;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID != id) break;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) done = true;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) show();
        break;
      case SDL_QUIT:
        done = quit = true;
        break;
      default: break;
    }
  }
  if (picture != nullptr) SDL_FreeSurface(picture);
  SDL_DestroyWindow(window);
  if (quit) {
    SDL_Event again{};
    again.type = SDL_QUIT;
    SDL_PushEvent(&again);
  }
  return true;
}

}  // namespace

void ShowMessageBox(const char* caption, const char* text) {
  std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
  ShowMessageBoxOnly(caption, text);
}

void ShowMessageBoxOnly(const char* caption, const char* text) {
  if (caption == nullptr) caption = "";
  if (text == nullptr) text = "";
  if (ActiveBackend() == Backend::Sdl) {
    if (ShowDrawnBox(caption, text)) return;
    // No window of the game's to draw on (or an OpenGL one): a window of the box's own; with no
    // face to draw with, the window system's box.
    if (ShowBoxInOwnWindow(caption, text)) return;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) == 0) return;
  }
  // Kept for the taking, but not without end by a run that never takes them.
  if (gShown.size() >= kKeptBoxes) gShown.erase(gShown.begin());
  gShown.push_back(std::string(caption) + ": " + text);
}

std::vector<std::string> TakeShownMessageBoxes() {
  std::vector<std::string> shown;
  shown.swap(gShown);
  return shown;
}

}  // namespace host
