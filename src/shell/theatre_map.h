// The theatre map (screen 15, the THEATER menu of the shell frame): chooses the mission type
// (training, network, campaign, mission file) and with it the current mission, and shows the
// theatre's map, which a click zooms into (a 179 x 213 window of the large map, dragged to pan)
// and a click beside the zoomed view leaves. The Red Flag missions are never offered.
#pragma once

#include <cstdint>

#include "shell/shell_screens.h"

// A rectangle of the large map: left and top inside, right and bottom one past.
struct MapWindow {
  int32_t left, top, right, bottom;
};

constexpr int32_t kMapViewWidth = 179, kMapViewHeight = 213;
constexpr int32_t kMapViewLeft = 442, kMapViewTop = 154, kMapViewRight = 621, kMapViewBottom = 367;
constexpr int32_t kSmallMapLeft = 440, kSmallMapTop = 187, kSmallMapRight = 621,
                  kSmallMapBottom = 331;
constexpr int32_t kMapPageX = 436, kMapPageY = 148;

// The pictures of a mission type: its page with the small map and its large map.
struct TheatrePictures {
  uint32_t smallMapPage, largeMap;
};
TheatrePictures TheatrePicturesOfType(int32_t type);
// The mission a type takes when it is chosen: the pilot's pick of it (1 for a mission file).
int32_t MissionOfType(int32_t type);
// The type the Up (up = true) or Down key goes to from `type`, with or without Red Flag offered.
int32_t TheatreTypeAfterKey(int32_t type, bool up, bool redFlagOffered);

// The window moved inside a map of the size (left and top at least 0, right and bottom at most
// the size); a map smaller than the window keeps its top-left corner at 0.
MapWindow KeepWindowInMap(MapWindow window, int32_t mapWidth, int32_t mapHeight);
// The window a click at screen point (x, y) of the small map zooms into.
MapWindow ZoomWindowAt(int32_t x, int32_t y, int32_t mapWidth, int32_t mapHeight);
// The window while dragging: the window's top-left at the press, moved against the pointer.
MapWindow DraggedWindow(int32_t originLeft, int32_t originTop, int32_t pressX, int32_t pressY,
                        int32_t pointerX, int32_t pointerY, int32_t mapWidth, int32_t mapHeight);

class TheatreMapScreen : public ShellSubScreen {
 public:
  TheatreMapScreen();
  ~TheatreMapScreen() override;
  void Open() override;
  void Close() override;
  bool HandleEvent(KeyEvent event) override;
  void Idle() override;
  void Redraw() override;
  void OnSideButton(int32_t id) override;

  void SetType(int32_t type);
  void DrawMapPage();
  void ChooseType(int32_t type);

  int32_t shownType() const { return shownType_; }
  bool zoomed() const { return zoomed_ != 0; }
  const MapWindow& source() const { return source_; }

 private:
  void TakeLargeMap();
  void Drag(int32_t pressX, int32_t pressY);
  void DrawView();

  int32_t shownType_;
  uint8_t zoomed_ = 0;
  MapWindow view_{kMapViewLeft, kMapViewTop, kMapViewRight, kMapViewBottom};
  MapWindow source_{0, 0, kMapViewWidth, kMapViewHeight};
  int32_t viewWidth_ = kMapViewWidth, viewHeight_ = kMapViewHeight;
  int32_t mapWidth_ = 0, mapHeight_ = 0;
  int32_t dragLeft_ = 0, dragTop_ = 0;
  uint8_t smallMapCursor_ = 0, viewCursor_ = 0;
  MapWindow smallMap_{kSmallMapLeft, kSmallMapTop, kSmallMapRight, kSmallMapBottom};
  uint32_t largeMap_ = 0;
  uint8_t pressLatched_ = 0;
};

ScreenBase* ConstructTheatreMapScreen();
// The type shown by the theatre map from now on (0..4; any other value is ignored).
void SetTheatreMapType(int32_t type);
