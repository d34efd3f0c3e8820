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

// Draws on whichever surface the window shows: 32-bit colours as they are, or on the 8-bit
// surface the nearest colours of its palette (text without blended edges).
class Painter {
 public:
  explicit Painter(bool indexed) : indexed_(indexed) {
    if (indexed_) {
      GetPalette8(palette_);
      s8_ = LockSurface8();
      width_ = s8_.width;
      height_ = s8_.height;
    } else {
      s32_ = LockSurface32();
      width_ = s32_.width;
      height_ = s32_.height;
    }
  }
  ~Painter() {
    if (indexed_) {
      UnlockSurface8(true);
    } else {
      UnlockSurface32(true);
    }
  }
  int width() const { return width_; }
  int height() const { return height_; }

  std::vector<uint8_t> Save() const {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < height_; ++y) {
      const uint8_t* row = indexed_ ? s8_.pixels + size_t(y) * size_t(s8_.pitch)
                                    : reinterpret_cast<const uint8_t*>(s32_.pixels + size_t(y) * size_t(s32_.pitch));
      bytes.insert(bytes.end(), row, row + size_t(width_) * (indexed_ ? 1 : 4));
    }
    return bytes;
  }
  void Restore(const std::vector<uint8_t>& bytes) {
    const size_t rowBytes = size_t(width_) * (indexed_ ? 1 : 4);
    for (int y = 0; y < height_ && (size_t(y) + 1) * rowBytes <= bytes.size(); ++y) {
      uint8_t* row = indexed_ ? s8_.pixels + size_t(y) * size_t(s8_.pitch)
                              : reinterpret_cast<uint8_t*>(s32_.pixels + size_t(y) * size_t(s32_.pitch));
      std::memcpy(row, bytes.data() + size_t(y) * rowBytes, rowBytes);
    }
  }

  void Fill(const Rect& r, uint32_t colour) {
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, height_); ++y) {
      for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, width_); ++x) Plot(x, y, colour, 255);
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
    if (text.empty() || !RenderText(font, text.data(), text.size(), indexed_, &mask)) return;
    for (int my = 0; my < mask.height; ++my) {
      for (int mx = 0; mx < mask.width; ++mx) {
        const uint8_t c = mask.coverage[size_t(my) * size_t(mask.width) + size_t(mx)];
        if (c != 0 && x + mx >= 0 && x + mx < width_ && y + my >= 0 && y + my < height_) {
          Plot(x + mx, y + my, colour, c);
        }
      }
    }
  }

 private:
  void Plot(int x, int y, uint32_t colour, uint8_t coverage) {
    if (indexed_) {
      s8_.pixels[size_t(y) * size_t(s8_.pitch) + size_t(x)] = Nearest(colour);
      return;
    }
    uint32_t& p = s32_.pixels[size_t(y) * size_t(s32_.pitch) + size_t(x)];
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
      const int64_t dr = int64_t(palette_[i].r) - int64_t(colour >> 16 & 0xFF);
      const int64_t dg = int64_t(palette_[i].g) - int64_t(colour >> 8 & 0xFF);
      const int64_t db = int64_t(palette_[i].b) - int64_t(colour & 0xFF);
      const int64_t d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    return uint8_t(best);
  }

  bool indexed_;
  PaletteEntry palette_[256] = {};
  Surface8 s8_{};
  Surface32 s32_{};
  int width_ = 0, height_ = 0;
};

// The box drawn over the window's picture, waiting for Enter, Escape, a click on OK or the
// window's close; the picture is given back afterwards. False when there is nothing to draw on
// or no face to draw with.
bool ShowDrawnBox(const char* caption, const char* text) {
  if (!IsWindowOpen() || IsGlContextOpen()) return false;
  const int font = OpenFont(FontFamily::SansSerif, 13, false);
  const int bold = OpenFont(FontFamily::SansSerif, 13, true);
  FontMetrics metrics{};
  if (font == 0 || bold == 0 || !GetFontMetrics(font, &metrics)) return false;
  const bool indexed = GetScreenMode() == ScreenMode::Indexed8;
  std::vector<uint8_t> saved;
  Rect box{}, ok{};
  auto draw = [&](bool first) {
    Painter p(indexed);
    if (p.width() < 2 * kMargin + kButtonWidth || p.height() < 4 * kMargin) return false;
    if (first) saved = p.Save();
    const int width = std::min(420, p.width() - 16);
    const std::vector<std::string> lines = WrapText(font, text, width - 2 * kMargin);
    const int height = std::min(p.height() - 16, kTitleHeight + kMargin + int(lines.size()) * metrics.height +
                                                     kMargin + kButtonHeight + kMargin);
    box = Rect{(p.width() - width) / 2, (p.height() - height) / 2, width, height};
    ok = Rect{box.x + (width - kButtonWidth) / 2, box.y + height - kMargin - kButtonHeight, kButtonWidth,
              kButtonHeight};
    p.Fill(box, kPaper);
    p.Fill(Rect{box.x, box.y, box.w, kTitleHeight}, kTitle);
    p.Frame(box, kInk);
    p.Text(bold, caption, box.x + 6, box.y + (kTitleHeight - metrics.height) / 2, kTitleInk);
    int y = box.y + kTitleHeight + kMargin;
    for (const std::string& line : lines) {
      if (y + metrics.height > ok.y - 4) break;
      p.Text(font, line, box.x + kMargin, y, kInk);
      y += metrics.height;
    }
    p.Fill(ok, kButton);
    p.Frame(ok, kInk);
    const int32_t okWidth = MeasureText(bold, "OK", 2);
    p.Text(bold, "OK", ok.x + (ok.w - okWidth) / 2, ok.y + (ok.h - metrics.height) / 2, kInk);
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
    Painter p(indexed);
    p.Restore(saved);
  }
  PresentNow();
  return true;
}

}  // namespace

void ShowMessageBox(const char* caption, const char* text) {
  if (caption == nullptr) caption = "";
  if (text == nullptr) text = "";
  std::fprintf(stderr, "%s: %s\n", caption, text);
  if (ActiveBackend() == Backend::Sdl) {
    if (ShowDrawnBox(caption, text)) return;
    // Over an OpenGL flight (or with no face to draw with) the window system's own box.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) == 0) return;
  }
  gShown.push_back(std::string(caption) + ": " + text);
}

std::vector<std::string> TakeShownMessageBoxes() {
  std::vector<std::string> shown;
  shown.swap(gShown);
  return shown;
}

}  // namespace host
