/*
 * Shows the theatre map with the mission's units and turns mouse and keys into panning, zooming,
 * measuring, selecting and adding. InitEditorMap must succeed first: it loads the picture into one
 * buffer and makes a second, the size of the view, in which each frame is composed before it is
 * copied to the screen. The centre and the zoom level are the view's real state;
 * UpdateMapViewRects derives the source rectangle from them, and both coordinate conversions rely
 * on it. Most changes only set needsRedraw, which Idle acts on in its next pass. Idle also starts
 * clicks, and dragging tools then run their own loop until the button is released.
 */
#include "editor/editor_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "editor/editor_frame.h"
#include "editor/mission_document.h"
#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/edit_field.h"
#include "platform/key_events.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"

const char* const kTheatreMapPath = "TALVOR:Text:VeskaMap.bmp";

namespace {

constexpr int32_t kEdgeBand = 30;
constexpr int32_t kArrowStep = 5;
// Cursor resources of the map's tools.
constexpr uint32_t kCursorPanning = 292, kCursorPan = 293, kCursorZoomIn = 294,
                   kCursorZoomOut = 296, kCursorMeasure = 297, kCursorWaypoint = 298,
                   kCursorFirstAddUnit = 299;
const RgbColour kLabelGrey{220, 220, 220};

// A plain cast would cut toward zero and put a point just left of or above the view on its first
// column or row; -0.5 has to give -1.
int32_t Floor(double v) { return int32_t(std::floor(v)); }

// Bold is switched off as well as on, because the style stays set for whatever text is drawn next.
void MapFont(bool bold) {
  SetTextFontId(2);
  SetTextPointSize(9);
  if (bold) SetTextBold();
  else ClearTextBold();
}

// White two pixels right and down, then black.
void DrawShadowedText(const char* text, int32_t x, int32_t y, int32_t shadow) {
  DrawTextString(text, x + shadow, y + shadow, true, gColourWhite, gColourWhite);
  DrawTextString(text, x, y, true, gColourBlack, gColourBlack);
}

void DrawMapScaleBar(const EditorMapScreen& map) {
  const int32_t r = map.viewRect.right, b = map.viewRect.bottom, l = map.viewRect.left;
  const float z = GetMapZoom(map);
  StrokeLine(r - 113, b - 18, r - 113, b - 15, 0, 2, gColourBlack);
  StrokeLine(r - 113, b - 15, r - 13, b - 15, 0, 2, gColourBlack);
  StrokeLine(r - 13, b - 15, r - 13, b - 18, 0, 2, gColourBlack);
  MapFont(true);
  DrawShadowedText("0", r - 116, b - 30, 2);
  char text[32];
  // The bar is 100 screen pixels long, the zoom is map pixels per screen pixel, and a map pixel is
  // a tenth of a mile: zoom 1 reads 10.0, zoom 0.25 reads 2.5. The percentage below runs the other
  // way, so zoom 0.5 shows 200%.
  const double miles = 100.0 * z * 0.1;
  std::snprintf(text, sizeof text, "%3.1f", miles);
  // Over the bar's end, but a wide value keeps itself and its shadow clear of the view's edge.
  const int32_t width = TextRunWidth(CurrentStyleFont(), text, std::strlen(text));
  DrawShadowedText(text, std::min(r - 13 - (miles < 10 ? 7 : 13), r - 6 - width), b - 30, 2);
  DrawShadowedText("Scale (miles)", r - 113, b - 14, 2);
  std::snprintf(text, sizeof text, "%d%%", int(100.0f / z));
  DrawShadowedText(text, l + 5, b - 15, 2);
  ClearTextBold();
}

// The modifier keys are tested in the same order as in HandleMapClick and ZoomMapAtPointer
// (Control, Alt, Shift, then the tool), so the cursor shows what a click will do. Change the order
// in all of them together.
void SetMapToolCursor() {
  if (IsControlDown()) {
    SetCursorById(kCursorPan);
  } else if (IsAltDown()) {
    SetCursorById(kCursorZoomOut);
  } else if (IsShiftDown()) {
    SetCursorById(kCursorZoomIn);
  } else {
    const uint32_t tool = GetEditorTool();
    switch (tool) {
      case kToolPan: SetCursorById(kCursorPan); break;
      case kToolZoom: SetCursorById(kCursorZoomIn); break;
      case kToolMeasure: SetCursorById(kCursorMeasure); break;
      case kToolWaypoint: SetCursorById(kCursorWaypoint); break;
      default:
        if (tool >= kToolAddAircraft && tool <= kToolAddAaa) {
          // The six cursors follow the order of the add-unit tools: tool 9 gives 299 and tool 14
          // gives 304.
          SetCursorById(kCursorFirstAddUnit + (tool - kToolAddAircraft));
        } else {
          SetArrowCursor();
        }
        break;
    }
  }
}

bool InView(const EditorMapScreen& map, int32_t x, int32_t y) {
  return x >= map.viewRect.left && x < map.viewRect.right && y >= map.viewRect.top &&
         y < map.viewRect.bottom;
}

// A modal loop goes on while the button is held and the program is not asked to quit.
bool StillHeld() { return IsMouseButtonDown() && !IsQuitRequested() && !IsCloseRequested(); }

void PanMapByDrag(EditorMapScreen* map) {
  const int32_t startX = map->centreX, startY = map->centreY;
  const MousePoint press = GetMousePosition();
  const float z = GetMapZoom(*map);
  while (StillHeld()) {
    SetCursorById(kCursorPanning);
    const MousePoint p = GetMousePosition();
    // The offset is taken from the press and the starting centre, not from the previous pass, so
    // the rounding doesn't add up during a long drag. Dragging 40 pixels right at zoom 0.5 moves
    // the centre 20 map pixels left, and the picture follows the pointer.
    CentreMapOn(map, startX - int32_t(float(p.x - press.x) * z),
                startY - int32_t(float(p.y - press.y) * z));
    if (map->needsRedraw) map->Redraw();
    // Lets input and quit messages arrive while the loop runs; StillHeld depends on them.
    PumpOneMessage();
  }
  SetCursorById(kCursorPan);
  map->mouseHeld = 0;
}

void ZoomMapAtPointer(EditorMapScreen* map, MapPoint point) {
  CentreMapOn(map, point.x, point.y);
  // Alt zooms out, and at the outermost level does nothing.
  if (IsAltDown()) {
    // The test keeps -1 from reaching SetMapZoomIndex, where it means the default level.
    if (map->zoomIndex > 0) SetMapZoomIndex(map, map->zoomIndex - 1);
  } else {
    // At the innermost level the index is one too high and SetMapZoomIndex ignores it.
    SetMapZoomIndex(map, map->zoomIndex + 1);
  }
  // Centring again matters near the map's edge, where the first call was limited by the old zoom.
  // In a view 800 wide at zoom 1, a click at column 100 centres on 400; after zooming to 0.5 this
  // call can bring the centre to 200.
  CentreMapOn(map, point.x, point.y);
}

}  // namespace

void DrawMeasureLabel(const EditorMapScreen& map, MapPoint start, MapPoint current) {
  const ScreenPoint a = MapToScreenPoint(map, start.x, start.y);
  const ScreenPoint b = MapToScreenPoint(map, current.x, current.y);
  PaintOval(DrawRect{a.x - 3, a.y - 3, a.x + 4, a.y + 4}, gColourBlack);
  PaintOval(DrawRect{b.x - 3, b.y - 3, b.x + 4, b.y + 4}, gColourBlack);
  StrokeLine(a.x, a.y, b.x, b.y, 0, 2, gColourBlack);
  const DrawRect box{b.x + 7, b.y + 7, b.x + 72, b.y + 36};
  FrameRectangle(box, 1, gColourWhite);
  FrameRectangle(DrawRect{box.left + 1, box.top + 1, box.right + 1, box.bottom + 1}, 1,
                 gColourDarkGrey);
  PaintRect(DrawRect{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, kLabelGrey);
  MapFont(false);
  char text[40];
  std::snprintf(text, sizeof text, "%d degrees", int(MapBearing(start, current)));
  DrawShadowedText(text, b.x + 10, b.y + 8, 1);
  std::snprintf(text, sizeof text, "%5.2f miles", MapDistance(start, current) * 0.1);
  DrawShadowedText(text, b.x + 10, b.y + 22, 1);
}

namespace {

// The start is kept as a map point, so it stays on its place while the map scrolls under the line.
void MeasureOnMap(EditorMapScreen* map, MapPoint start) {
  while (StillHeld()) {
    SetCursorById(kCursorMeasure);
    const MousePoint p = GetMousePosition();
    const MapPoint current = ScreenToMapPoint(*map, p.x, p.y);
    // Composing the whole view again wipes the line and label of the previous pass.
    DrawMapViewContents(map);
    BeginOffscreenDrawing(map->viewBuffer);
    DrawMeasureLabel(*map, start, current);
    EndOffscreenDrawing(map->viewBuffer);
    // Scrolls after the drawing, so the frame being copied still matches its line; the new
    // position shows in the next pass.
    ScrollMapAtEdge(map, nullptr);
    CopyMapViewToScreen(map);
    PumpOneMessage();
  }
  // Draws the view once more without the measuring line.
  map->Redraw();
  map->mouseHeld = 0;
}

}  // namespace

EditorMapScreen* GetEditorMap() {
  // Gives null when the slot is empty or holds another kind of screen, so callers must test it.
  return dynamic_cast<EditorMapScreen*>(GetScreen(kEditorMapSlot));
}

bool IsEditorMapOpen() {
  const EditorMapScreen* map = GetEditorMap();
  return map != nullptr && map->IsScreenOpen() && map->isSetUp;
}

void SetMapNeedsRedraw() {
  if (EditorMapScreen* map = GetEditorMap(); map != nullptr) map->needsRedraw = 1;
}

// Fills `levels`, which needs room for five, from the outermost to the innermost. A 3000 x 2000
// map in an 800 x 600 view gets 2, 1, 0.5, 0.25 and 0.125 with index 1 as the default; a 1000 x
// 700 map has no level 2 and defaults to index 0. The default is the level 1.0 in both cases. A
// map smaller than the view in either direction gets no levels.
int32_t BuildZoomTable(int32_t mapWidth, int32_t mapHeight, int32_t viewWidth, int32_t viewHeight,
                       float* levels, int32_t* defaultIndex) {
  int32_t count = 0;
  if (defaultIndex != nullptr) *defaultIndex = 0;
  if (viewWidth < 1 || viewHeight < 1) return 0;
  const int32_t qx = mapWidth / viewWidth, qy = mapHeight / viewHeight;
  if (qx >= 2 && qy >= 2) levels[count++] = 2.0f;
  if (qx >= 1 && qy >= 1) {
    if (defaultIndex != nullptr) *defaultIndex = count;
    for (float z : {1.0f, 0.5f, 0.25f, 0.125f}) levels[count++] = z;
  }
  return count;
}

// Map pixels per screen pixel, so a smaller value is a closer view. An index outside the table
// counts as 1.
float GetMapZoom(const EditorMapScreen& map) {
  if (map.zoomIndex < 0 || map.zoomIndex >= map.zoomCount) return 1.0f;
  return map.zoomLevels[map.zoomIndex];
}

int32_t MapViewWidth(const EditorMapScreen& map) { return map.viewRect.right - map.viewRect.left; }
int32_t MapViewHeight(const EditorMapScreen& map) { return map.viewRect.bottom - map.viewRect.top; }

// Has to run after each change of centre, zoom or view size. It writes the limited centre back, so
// scrolling against an edge stores up no distance that would have to be undone. With a view 800
// wide, zoom 0.5 and centre 100, half is 200 and first is -100, which becomes 0; the centre ends
// at 200 and the source runs from 0 to 400.
void UpdateMapViewRects(EditorMapScreen* map) {
  if (map == nullptr) return;
  const float z = GetMapZoom(*map);
  const DrawRect before = map->sourceRect;
  // The view's half and whole span in map pixels; the zoom table keeps the span on the map.
  auto fit = [&](int32_t* centre, int32_t view, int32_t size, int32_t* lo, int32_t* hi) {
    const int32_t half = int32_t(float(view / 2) * z);
    const int32_t span = std::min(int32_t(float(view) * z), size);
    int32_t first = *centre - half;
    first = std::clamp(first, 0, std::max(0, size - span));
    *centre = first + half;
    *lo = first;
    *hi = first + span;
  };
  fit(&map->centreX, MapViewWidth(*map), map->mapWidth, &map->sourceRect.left,
      &map->sourceRect.right);
  fit(&map->centreY, MapViewHeight(*map), map->mapHeight, &map->sourceRect.top,
      &map->sourceRect.bottom);
  map->destRect = map->viewRect;
  // An unmoved source rectangle asks for no redraw, so a caller whose contents changed must set
  // the flag itself.
  if (std::memcmp(&before, &map->sourceRect, sizeof before) != 0) map->needsRedraw = 1;
}

void CentreMapOn(EditorMapScreen* map, int32_t x, int32_t y) {
  if (map == nullptr) return;
  map->centreX = x;
  map->centreY = y;
  UpdateMapViewRects(map);
}

void ScrollMap(EditorMapScreen* map, int32_t dx, int32_t dy) {
  if (map != nullptr) CentreMapOn(map, map->centreX + dx, map->centreY + dy);
}

// Index -1 chooses the default level. Other values outside the table are ignored, so callers may
// pass the next index without a test.
void SetMapZoomIndex(EditorMapScreen* map, int32_t index) {
  if (map == nullptr || index < -1 || index >= map->zoomCount) return;
  map->zoomIndex = index == -1 ? map->defaultZoom : index;
  map->needsRedraw = 1;
  UpdateMapViewRects(map);
}

// The result is kept on the map even when the pointer has left the view, as it can during a drag.
// At zoom 0.25, 101 pixels in from the view's left edge is 25 map pixels (25.25 cut), and four
// screen pixels share each map pixel.
MapPoint ScreenToMapPoint(const EditorMapScreen& map, int32_t x, int32_t y) {
  const double z = GetMapZoom(map);
  const int32_t mx = map.sourceRect.left + Floor(double(x - map.viewRect.left) * z);
  const int32_t my = map.sourceRect.top + Floor(double(y - map.viewRect.top) * z);
  return MapPoint{std::clamp(mx, 0, std::max(0, map.mapWidth - 1)),
                  std::clamp(my, 0, std::max(0, map.mapHeight - 1))};
}

// Unlike ScreenToMapPoint this doesn't limit the point to the view, so a line to a point outside
// keeps its direction.
ScreenPoint MapToScreenPoint(const EditorMapScreen& map, int32_t mapX, int32_t mapY) {
  const double z = GetMapZoom(map);
  // Far-off points stay far off without overflowing.
  auto place = [&](int32_t origin, int32_t offset) {
    return int32_t(std::clamp(double(origin) + std::floor(double(offset) / z), -1.0e6, 1.0e6));
  };
  return ScreenPoint{place(map.viewRect.left, mapX - map.sourceRect.left),
                     place(map.viewRect.top, mapY - map.sourceRect.top)};
}

int32_t ScreenStepToMap(int32_t step, float zoom) {
  if (step == 0) return 0;
  // Rounds the size without its sign, so both directions move equally, and never below 1, so a
  // held key still moves something when zoomed in. A step of 5 gives 10 at zoom 2, 3 at 0.5 and 1
  // at 0.125.
  const int32_t size = std::max(1, int32_t(float(std::abs(step)) * zoom + 0.5f));
  return step < 0 ? -size : size;
}

void ScrollMapAtEdge(EditorMapScreen* map, const ScreenPoint* point) {
  if (map == nullptr) return;
  ScreenPoint p;
  if (point != nullptr) {
    p = *point;
  } else {
    const MousePoint m = GetMousePosition();
    p = ScreenPoint{m.x, m.y};
  }
  const DrawRect& v = map->viewRect;
  // Only the inner part of the view stands still; a pointer outside the view scrolls too.
  if (p.x >= v.left + kEdgeBand && p.x < v.right - kEdgeBand && p.y >= v.top + kEdgeBand &&
      p.y < v.bottom - kEdgeBand) {
    return;
  }
  const int32_t w = v.right - v.left, h = v.bottom - v.top;
  // The direction comes from thirds of the view, not from the band, so corners scroll diagonally.
  // In an 800 x 600 view, the left band at mid-height scrolls straight left, and near the top it
  // scrolls left and up.
  const int32_t dx = p.x < v.left + w / 3 ? -1 : p.x > v.left + 2 * w / 3 ? 1 : 0;
  const int32_t dy = p.y < v.top + h / 3 ? -1 : p.y > v.top + 2 * h / 3 ? 1 : 0;
  // Ten screen pixels a pass at zooms 2 to 0.5, and slightly less further in where the fraction is
  // cut: 0.25 gives 2 map pixels.
  const int32_t step = int32_t(GetMapZoom(*map) * 10.0f);
  ScrollMap(map, dx * step, dy * step);
}

bool IsPointerInMapView(const EditorMapScreen& map) {
  if (!map.isSetUp) return false;
  const MousePoint p = GetMousePosition();
  return InView(map, p.x, p.y);
}

bool IsMapWater(const EditorMapScreen& map, MapPoint p) {
  const OffscreenBuffer* picture = map.mapBuffer;
  if (!map.isSetUp || picture == nullptr || picture->pixels == nullptr) return false;
  if (p.x < 0 || p.y < 0 || p.x >= map.mapWidth || p.y >= map.mapHeight) return false;
  // The picture holds one byte per pixel, an index into its colour table; rows are rowBytes apart,
  // which need not equal the width.
  const uint8_t index = picture->pixels[size_t(p.y) * size_t(picture->rowBytes) + size_t(p.x)];
  if (index >= picture->colourCount) return false;
  // The sea, its shore line and the lakes are painted in blues; the land in greens, browns,
  // greys and whites, the runways and towns in greys and reds.
  const RgbColour c = picture->colours[index];
  // Blue must lead red by more than 40, which leaves out greys: 120, 120, 120 fails, while red 40,
  // green 90, blue 120 passes. A map picture with other colours needs this test adjusted.
  return c.blue > c.red + 40 && c.blue > c.green;
}

bool CanStandOnMap(uint32_t category, MapPoint p) {
  const EditorMapScreen* map = GetEditorMap();
  // Without a map every position is accepted. IsMapWater would answer false everywhere and so
  // refuse each ship.
  if (map == nullptr || !map->isSetUp || map->mapBuffer == nullptr) return true;
  switch (category) {
    case kCategoryShip:
    case kCategoryCarrier:
      return IsMapWater(*map, p);
    case kCategoryColumn:
    case kCategorySam:
    case kCategoryAaa:
      return !IsMapWater(*map, p);
    default:
      return true;  // aircraft fly over both; airbases and targets are never moved
  }
}

void ResetMapView(EditorMapScreen* map) {
  if (map == nullptr || !map->isSetUp) return;
  map->zoomIndex = map->defaultZoom;
  CentreMapOn(map, map->mapWidth / 2, map->mapHeight / 2);
  // Set here because CentreMapOn marks a redraw only when the source rectangle moves, and the view
  // may already be at the centre.
  map->needsRedraw = 1;
  UpdateAddUnitTools();
}

// Starts a full visible period, so the selected unit doesn't vanish right after the restart.
void RestartMapBlink(EditorMapScreen* map) {
  if (map == nullptr) return;
  map->blinkOn = 1;
  map->nextBlink = GetTicks() + kBlinkTicks;
}

// Works in a fixed order: view size, picture size, zoom table, buffers, picture, view position.
// isSetUp is set last, so the functions that test it leave a partly made map alone. On failure
// lastSetUp keeps the reason; a second call after success changes nothing.
bool InitEditorMap(EditorMapScreen* map) {
  if (map == nullptr) return false;
  if (map->isSetUp) return true;
  int32_t w = 640, h = 480;
  GetScreenSize(&w, &h);
  map->viewRect = DrawRect{kMapViewLeft, kMapViewTop, w, h};
  const PictureSize size = GetBmpFileSize(kTheatreMapPath);
  map->mapWidth = size.width;
  map->mapHeight = size.height;
  if (size.width <= 0 || size.height <= 0) {
    map->lastSetUp = MapSetUpResult::NoMapPicture;
    std::fprintf(stderr, "veska: the mission editor's map picture %s can't be read\n",
                 kTheatreMapPath);
    return false;
  }
  map->zoomCount = BuildZoomTable(size.width, size.height, MapViewWidth(*map),
                                  MapViewHeight(*map), map->zoomLevels, &map->defaultZoom);
  if (map->zoomCount == 0) {
    // A map smaller than the view has no zoom level that fills it.
    map->lastSetUp = MapSetUpResult::MapTooSmall;
    std::fprintf(stderr, "veska: the mission editor's map picture is smaller than its view\n");
    return false;
  }
  map->viewBuffer = new OffscreenBuffer;
  map->mapBuffer = new OffscreenBuffer;
  if (!InitOffscreenBuffer(map->viewBuffer, map->viewRect.left, map->viewRect.top,
                           map->viewRect.right, map->viewRect.bottom, kEditorPalette) ||
      !InitOffscreenBuffer(map->mapBuffer, 0, 0, size.width, size.height, kEditorPalette)) {
    map->lastSetUp = MapSetUpResult::NoBuffer;
    FreeEditorMap(map);
    return false;
  }
  // Lets the view buffer be drawn into with screen coordinates, as the units, the scale bar and
  // the measuring label expect.
  SetOffscreenOrigin(map->viewBuffer, map->viewRect.left, map->viewRect.top);
  BeginOffscreenDrawing(map->mapBuffer);
  DrawBmpFile(kTheatreMapPath, 0, 0);
  EndOffscreenDrawing(map->mapBuffer);
  map->zoomIndex = map->defaultZoom;
  map->centreX = size.width / 2;
  map->centreY = size.height / 2;
  UpdateMapViewRects(map);
  map->blinkOn = 1;
  map->nextBlink = GetTicks() + kBlinkTicks;
  map->lastSetUp = MapSetUpResult::Ok;
  map->isSetUp = 1;
  return true;
}

void FreeEditorMap(EditorMapScreen* map) {
  if (map == nullptr) return;
  // Goes through the addresses of the two fields so that each can be set to null, which lets the
  // destructor call this again after an earlier free.
  for (OffscreenBuffer** buffer : {&map->viewBuffer, &map->mapBuffer}) {
    if (*buffer != nullptr) DisposeOffscreenBuffer(*buffer);
    delete *buffer;
    *buffer = nullptr;
  }
  map->isSetUp = 0;
}

void DrawMapViewContents(EditorMapScreen* map) {
  if (map == nullptr || !map->isSetUp) return;
  BeginOffscreenDrawing(map->viewBuffer);
  // Covers the whole view buffer, so nothing of the previous frame has to be erased.
  CopyOffscreenScaled(map->mapBuffer, map->viewBuffer,
                      DrawRect{0, 0, MapViewWidth(*map), MapViewHeight(*map)}, map->sourceRect);
  // The scale and the zoom stand over the units, so that no icon at the view's edge covers them.
  if (gEditorMission != nullptr) DrawMissionUnits(*map, *gEditorMission, gShowAllRoutes != 0);
  DrawMapScaleBar(*map);
  EndOffscreenDrawing(map->viewBuffer);
}

void CopyMapViewToScreen(EditorMapScreen* map) {
  if (map == nullptr || !map->isSetUp) return;
  const PortPoint origin{0, 0};
  CopyOffscreenToScreen(map->viewBuffer, true, &map->viewRect, &origin);
}

// ---------------------------------------------------------------------------------------------
// The screen

EditorMapScreen::EditorMapScreen() { wantsIdle = 1; }
EditorMapScreen::~EditorMapScreen() { FreeEditorMap(this); }

void EditorMapScreen::Open() {
  // When the set-up fails the screen stays closed, which IsEditorMapOpen reports.
  if (!isSetUp && !InitEditorMap(this)) return;
  ScreenBase::Open();
  UpdateAddUnitTools();
  Redraw();
}

void EditorMapScreen::Redraw() {
  if (!IsScreenOpen() || !isSetUp) return;
  SetDrawPort(&gScreenPort);
  RealizeCurrentPalette();
  DrawMapViewContents(this);
  CopyMapViewToScreen(this);
  needsRedraw = 0;
}

void EditorMapScreen::Idle() {
  ScreenBase::Idle();
  if (!isSetUp) return;
  if (IsPointerInMapView(*this)) SetMapToolCursor();
  UpdateWaypointTool(this);

  // The arrows move one step a tick while held, whatever the pass rate.
  if (!HasFocusedEditField() && GetTicks() != lastArrowTick) {
    int32_t dx = 0, dy = 0;
    if (IsKeyDown(37)) dx = -kArrowStep;
    // Added to the left step, so holding both keys cancels out; up and down work the same way.
    if (IsKeyDown(39)) dx += kArrowStep;
    if (IsKeyDown(38)) dy = -kArrowStep;
    if (IsKeyDown(40)) dy += kArrowStep;
    if (dx != 0 || dy != 0) {
      lastArrowTick = GetTicks();
      const float z = GetMapZoom(*this);
      const int32_t mx = ScreenStepToMap(dx, z), my = ScreenStepToMap(dy, z);
      // With nothing selected the arrows scroll the map, with a unit or waypoint they move it, and
      // at any other selection level they do nothing.
      if (gSelectionLevel == kSelectNothing) ScrollMap(this, mx, my);
      else if (gSelectionLevel == kSelectUnit || gSelectionLevel == kSelectWaypoint) {
        MoveSelectionByStep(this, mx, my);
      }
    }
  }

  // Compares the signed difference, not the two times, so the order stays right when the tick
  // counter wraps.
  if (gSelectedUnit != nullptr && int32_t(GetTicks() - nextBlink) >= 0) {
    blinkOn = blinkOn ? 0 : 1;
    BeginOffscreenDrawing(viewBuffer);
    DrawMissionUnit(*this, gSelectedUnit, blinkOn != 0);
    // The unit was drawn over the finished view, so the scale bar has to go on top again.
    DrawMapScaleBar(*this);
    EndOffscreenDrawing(viewBuffer);
    CopyMapViewToScreen(this);
    nextBlink = GetTicks() + kBlinkTicks;
  }
  if (needsRedraw) Redraw();

  // mouseHeld makes one press one click: HandleMapClick sets it, and no new click starts until the
  // button has been released.
  if (!mouseHeld && IsMouseButtonDown() && IsPointerInMapView(*this)) {
    HandleMapClick(this);
  } else if (mouseHeld && !IsMouseButtonDown()) {
    mouseHeld = 0;
  }
}

bool EditorMapScreen::HandleEvent(KeyEvent event) {
  auto centreOnSelection = [this] {
    if (gSelectedWaypoint != nullptr &&
        (gSelectionLevel == kSelectWaypoint || gSelectionLevel == kSelectCommand)) {
      CentreMapOn(this, gSelectedWaypoint->mapX, gSelectedWaypoint->mapY);
    } else if (gSelectedUnit != nullptr) {
      const MapPoint p = GetUnitPosition(gSelectedUnit);
      CentreMapOn(this, p.x, p.y);
    }
  };
  switch (event.keyCode) {
    case 187:
      SetMapZoomIndex(this, zoomIndex + 1);
      centreOnSelection();
      return true;
    case 189:
      // Index 0 is already the outermost level, and -1 would jump to the default.
      if (zoomIndex >= 1) SetMapZoomIndex(this, zoomIndex - 1);
      centreOnSelection();
      return true;
    case 'C':
      centreOnSelection();
      return true;
    case 'W': {
      MissionUnit* unit = gSelectedUnit;
      if (unit == nullptr || gSelectedWaypoint == nullptr) return true;
      // Also keeps the remainder below from dividing by zero.
      if (unit->waypoints.empty()) return false;
      const int32_t count = int32_t(unit->waypoints.size());
      int32_t index = WaypointIndex(unit, gSelectedWaypoint);
      // Wraps at both ends: with four waypoints, 3 is followed by 0, and with Shift 0 is followed
      // by 3.
      index = event.shift ? (index <= 0 ? count - 1 : index - 1) : (index + 1) % count;
      SelectWaypoint(GetUnitWaypoint(unit, index));
      // Set after SelectWaypoint so that this level stands. Waypoint 0 selects the unit itself, so
      // the arrows then move the unit.
      gSelectionLevel = index == 0 ? kSelectUnit : kSelectWaypoint;
      needsRedraw = 1;
      return true;
    }
    default:
      return false;
  }
}

void HandleMapClick(EditorMapScreen* map) {
  if (map == nullptr) return;
  map->mouseHeld = 1;
  const MousePoint p = GetMousePosition();
  // Taken before a tool can pan or zoom, so it names the place that was under the pointer at the
  // press.
  const MapPoint point = ScreenToMapPoint(*map, p.x, p.y);
  if (IsControlDown()) {
    PanMapByDrag(map);
    return;
  }
  if (IsAltDown() || IsShiftDown()) {
    ZoomMapAtPointer(map, point);
    return;
  }
  const uint32_t tool = GetEditorTool();
  switch (tool) {
    case kToolSelect: SelectOnMap(map); break;
    case kToolPan: PanMapByDrag(map); break;
    case kToolZoom: ZoomMapAtPointer(map, point); break;
    case kToolMeasure: MeasureOnMap(map, point); break;
    case kToolWaypoint: AddWaypointAtClick(map, point); break;
    default:
      if (tool >= kToolAddAircraft && tool <= kToolAddAaa) {
        // Needs the categories to be numbered in the order of the tool buttons: tool 9 gives
        // kCategoryAirplane and tool 14 the category five higher.
        AddUnitAtClick(map, kCategoryAirplane + (tool - kToolAddAircraft), point);
      }
      break;
  }
}
