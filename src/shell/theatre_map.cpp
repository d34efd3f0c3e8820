/*
 * Lets the pilot pick a mission type and look at its map, as a small page or as a zoomed window
 * that can be dragged. Buttons and keys meet in ChooseType, which changes the pictures, the
 * mission globals and the pilot's settings together. Idle polls the mouse and switches between
 * page and zoom, while free functions do the window arithmetic without touching screen state.
 * source_ is the part of the large map on show; Open has to load the map's size before a zoom can
 * be worked out.
 */
#include "shell/theatre_map.h"

#include <algorithm>

#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/draw_port.h"
#include "platform/key_events.h"
#include "platform/settings_file.h"
#include "platform/widgets.h"
#include "shell/career_scoring.h"
#include "shell/pilot_record.h"
#include "shell/shell_frame.h"

namespace {

constexpr uint32_t kTheatreMenu = 282;
constexpr uint32_t kZoomFrame = 284;
constexpr uint32_t kRedFlagLabel = 1048;
constexpr uint32_t kDragCursor = 292, kViewCursor = 293, kSmallMapCursor = 294,
                   kZoomOutCursor = 296;

WidgetRect AsWidgetRect(const MapWindow& w) { return WidgetRect{w.left, w.top, w.right, w.bottom}; }

// Right and bottom edges are outside: a window from 10 to 20 takes x from 10 to 19.
bool InsideHalfOpen(int32_t x, int32_t y, const MapWindow& w) {
  return x >= w.left && x < w.right && y >= w.top && y < w.bottom;
}

// Types 3 and 4 share the row at 381; a type out of range gets the row of type 2, 345.
int32_t SelectionRowY(int32_t type) {
  static constexpr int32_t kRows[5] = {273, 309, 345, 381, 381};
  return type >= 0 && type <= 4 ? kRows[type] : kRows[2];
}

// Null for an empty slot and for a screen of another class alike, so callers must test the result.
TheatreMapScreen* Screen() { return dynamic_cast<TheatreMapScreen*>(GetScreen(kTheatreMapSlot)); }

}  // namespace

TheatrePictures TheatrePicturesOfType(int32_t type) {
  switch (type) {
    case kMissionTraining: return {480, 479};
    case kMissionNetwork: return {482, 481};
    default: return {283, 285};
  }
}

int32_t MissionOfType(int32_t type) {
  const PilotRecord& pilot = gSettings.pilot;
  switch (type) {
    case kMissionTraining: return pilot.trainingChoice;
    case kMissionNetwork: return pilot.networkChoice;
    case kMissionCampaign: return pilot.campaignMission;
    case kMissionRedFlag: return pilot.redFlagChoice;
    default: return 1;
  }
}

// The ends do not wrap: Up stops at 0, Down at Red Flag when it is offered and at the file type
// otherwise. Without Red Flag, the campaign and file types step directly to each other.
int32_t TheatreTypeAfterKey(int32_t type, bool up, bool redFlagOffered) {
  if (up) {
    if (type == kMissionFile && !redFlagOffered) return kMissionCampaign;
    return std::max(type - 1, 0);
  }
  if (type == kMissionCampaign && !redFlagOffered) return kMissionFile;
  return std::min(type + 1, redFlagOffered ? int32_t(kMissionRedFlag) : int32_t(kMissionFile));
}

// Shifts the window without resizing it. On a map 1000 wide, 800..1100 becomes 700..1000. Left and
// top are corrected last, so on a map smaller than the window the result starts at 0 and hangs
// over the far edge.
MapWindow KeepWindowInMap(MapWindow w, int32_t mapWidth, int32_t mapHeight) {
  const int32_t width = w.right - w.left, height = w.bottom - w.top;
  if (w.right > mapWidth) w = {mapWidth - width, w.top, mapWidth, w.bottom};
  if (w.bottom > mapHeight) w = {w.left, mapHeight - height, w.right, mapHeight};
  if (w.left < 0) w = {0, w.top, width, w.bottom};
  if (w.top < 0) w = {w.left, 0, w.right, height};
  return w;
}

// Scales the click from the small map to the large one and centres the window there: halfway
// across a map 1000 wide gives cx 500. The division is done in double because integer division
// would give 0 for points short of the right edge.
MapWindow ZoomWindowAt(int32_t x, int32_t y, int32_t mapWidth, int32_t mapHeight) {
  const int32_t cx = int32_t(double(x - kSmallMapLeft) / double(kSmallMapRight - kSmallMapLeft) *
                             double(mapWidth));
  const int32_t cy = int32_t(double(y - kSmallMapTop) / double(kSmallMapBottom - kSmallMapTop) *
                             double(mapHeight));
  const int32_t left = cx - kMapViewWidth / 2, top = cy - kMapViewHeight / 2;
  return KeepWindowInMap({left, top, left + kMapViewWidth, top + kMapViewHeight}, mapWidth,
                         mapHeight);
}

// The window moves against the pointer, so the map seems to follow it: origin 200, press at 150
// and pointer at 120 give left 230. Working from the press point rather than adding up steps keeps
// a stop at the map's edge from shifting the rest of the drag.
MapWindow DraggedWindow(int32_t originLeft, int32_t originTop, int32_t pressX, int32_t pressY,
                        int32_t pointerX, int32_t pointerY, int32_t mapWidth, int32_t mapHeight) {
  const int32_t left = originLeft + pressX - pointerX, top = originTop + pressY - pointerY;
  return KeepWindowInMap({left, top, left + kMapViewWidth, top + kMapViewHeight}, mapWidth,
                         mapHeight);
}

TheatreMapScreen::TheatreMapScreen()
    : shownType_(gMissionType >= 0 && gMissionType <= 4 ? gMissionType : kMissionCampaign) {
  RegisterScreenControls();
  wantsIdle = 1;
}

TheatreMapScreen::~TheatreMapScreen() = default;

// Just stores the type; Open then publishes it to the mission globals and loads its map.
void TheatreMapScreen::SetType(int32_t type) {
  if (type >= 0 && type <= 4) shownType_ = type;
}

// Run this after each change of shownType_: a size left from another map would give the window
// wrong limits.
void TheatreMapScreen::TakeLargeMap() {
  largeMap_ = TheatrePicturesOfType(shownType_).largeMap;
  PreloadPicture(largeMap_);
  const PictureSize size = GetPictureSize(largeMap_);
  mapWidth_ = size.width;
  mapHeight_ = size.height;
}

void TheatreMapScreen::Open() {
  ScreenBase::Open();
  gLoadoutReturnScreen = 0;
  // The mission globals are set before the header is drawn, since its pictures follow the current
  // mission.
  gMissionType = shownType_;
  gCurrentMission = MissionOfType(shownType_);
  zoomed_ = 0;
  viewWidth_ = kMapViewWidth;
  viewHeight_ = kMapViewHeight;
  TakeLargeMap();
  view_ = {kMapViewLeft, kMapViewTop, kMapViewRight, kMapViewBottom};
  smallMapCursor_ = 0;
  viewCursor_ = 0;
  smallMap_ = {kSmallMapLeft, kSmallMapTop, kSmallMapRight, kSmallMapBottom};
  pressLatched_ = 0;
  DrawShellHeaderPictures();
  Redraw();
}

// Idle does nothing on a closed screen, so a map cursor has to be put back to the arrow here.
void TheatreMapScreen::Close() {
  zoomed_ = 0;
  SetArrowCursor();
  ScreenBase::Close();
}

void TheatreMapScreen::Redraw() {
  if (!isOpen) return;
  SetDrawPort(&gCentredPort);
  RealizeCurrentPalette();
  DrawPicture(kTheatreMenu, 109, 249);
  if (IsRedFlagAvailable()) DrawPicture(kRedFlagLabel, 235, 383);
  DrawMapPage();
}

void TheatreMapScreen::DrawView() {
  SetDrawPort(&gCentredPort);
  DrawPicturePart(largeMap_, view_.left, view_.top, source_.left, source_.top, source_.right,
                  source_.bottom);
}

void TheatreMapScreen::DrawMapPage() {
  SetDrawPort(&gCentredPort);
  if (zoomed_) {
    DrawPicture(kZoomFrame, kMapPageX, kMapPageY);
    DrawView();
  } else {
    DrawPicture(TheatrePicturesOfType(shownType_).smallMapPage, kMapPageX, kMapPageY);
  }
  DrawMenuSelection(232, SelectionRowY(shownType_));
  RedrawActivePanes();
}

// Choosing the shown type again returns early and leaves a zoomed map zoomed. A real change goes
// back to the small page, because source_ was worked out for the old map.
void TheatreMapScreen::ChooseType(int32_t type) {
  if (type == shownType_ || type < 0 || type > 4) return;
  if (type == kMissionRedFlag && !IsRedFlagAvailable()) return;
  EraseMenuSelection();
  // The outline's erase cuts into the label beside it: the menu is drawn again under the new one.
  SetDrawPort(&gCentredPort);
  DrawPicture(kTheatreMenu, 109, 249);
  shownType_ = type;
  zoomed_ = 0;
  TakeLargeMap();
  DrawMapPage();
  gMissionType = type;
  gSettings.pilot.missionType = type;
  gCurrentMission = MissionOfType(type);
  DrawShellHeaderPictures();
}

void TheatreMapScreen::OnSideButton(int32_t id) {
  switch (id) {
    case 1: HostPilotRecordScreen(); return;
    case 2: HostPreferencesScreen(); return;
    case 4: HostBriefingScreen(); return;
    case 5: HostSingleMissionScreen(); return;
    case 6: ChooseType(kMissionTraining); return;
    case 7: ChooseType(kMissionNetwork); return;
    case 8: ChooseType(kMissionCampaign); return;
    case 9: ChooseType(kMissionFile); return;
    default: return;
  }
}

bool TheatreMapScreen::HandleEvent(KeyEvent event) {
  if (event.keyCode == host::kVkUp || event.keyCode == host::kVkDown) {
    ChooseType(TheatreTypeAfterKey(shownType_, event.keyCode == host::kVkUp, IsRedFlagAvailable()));
    return true;
  }
  switch (EventLetter(event)) {
    case 'I': HostSingleMissionScreen(); return true;
    case 'M': HostBriefingScreen(); return true;
    case 'P': HostPilotRecordScreen(); return true;
    case 'S': HostPreferencesScreen(); return true;
    default: return false;
  }
}

// Runs its own message loop until the button is released, so it must also stop on a quit or close
// request. dragLeft_ and dragTop_ stay fixed during the loop as the origin of the movement.
void TheatreMapScreen::Drag(int32_t pressX, int32_t pressY) {
  SetCursorById(kDragCursor);
  while (IsMouseButtonDown() && !IsQuitRequested() && !IsCloseRequested()) {
    PumpOneMessage();
    // Set again on each pass, as handling a message may have drawn through another port.
    SetDrawPort(&gCentredPort);
    const MousePoint mouse = GetMousePosition();
    const PortPoint p = GlobalToPortLocal(mouse.x, mouse.y);
    const MapWindow moved =
        DraggedWindow(dragLeft_, dragTop_, pressX, pressY, p.x, p.y, mapWidth_, mapHeight_);
    if (moved.left != source_.left || moved.top != source_.top) {
      source_ = moved;
      DrawView();
      FlushPort();
    }
  }
  DrawView();
  SetCursorById(kViewCursor);
  // The end of this drag is the origin of the next; without this the map would jump back at the
  // next press.
  dragLeft_ = source_.left;
  dragTop_ = source_.top;
}

void TheatreMapScreen::Idle() {
  ScreenBase::Idle();
  if (!isOpen || mouseHeld) return;
  SetDrawPort(&gCentredPort);
  const MousePoint mouse = GetMousePosition();
  const PortPoint p = GlobalToPortLocal(mouse.x, mouse.y);
  const bool down = IsMouseButtonDown();
  const PictureSize page = GetPictureSize(kZoomFrame);
  const WidgetRect pageRect{kMapPageX, kMapPageY, kMapPageX + page.width - 1,
                            kMapPageY + page.height - 1};

  // 1. The cursor says what a click would do.
  if (!zoomed_) {
    if (IsPointInRect(p.x, p.y, AsWidgetRect(smallMap_))) {
      if (!smallMapCursor_) SetCursorById(kSmallMapCursor);
      smallMapCursor_ = 1;
    } else if (smallMapCursor_) {
      SetArrowCursor();
      smallMapCursor_ = 0;
    }
  } else if (InsideHalfOpen(p.x, p.y, view_)) {
    // viewCursor_ is 0 for the arrow, 1 over the view and 2 over the page around it; the cursor is
    // set when this value changes. The view is tested first because a press there drags, while one
    // on the page zooms out.
    if (viewCursor_ != 1) SetCursorById(kViewCursor);
    viewCursor_ = 1;
  } else if (IsPointInRect(p.x, p.y, pageRect)) {
    if (viewCursor_ != 2) SetCursorById(kZoomOutCursor);
    viewCursor_ = 2;
  } else if (viewCursor_) {
    SetArrowCursor();
    viewCursor_ = 0;
  }

  // One action per press.
  if (!down) {
    pressLatched_ = 0;
    return;
  }
  if (pressLatched_) return;
  // Latched before the hit tests, so a press begun elsewhere does nothing when it slides onto the
  // map. It also keeps the press that zoomed in from starting a drag on the next pass.
  pressLatched_ = 1;

  if (!zoomed_) {
    if (!IsPointInRect(p.x, p.y, AsWidgetRect(smallMap_))) return;
    zoomed_ = 1;
    source_ = ZoomWindowAt(p.x, p.y, mapWidth_, mapHeight_);
    dragLeft_ = source_.left;
    dragTop_ = source_.top;
    // Both cursor states are cleared along with the arrow set below, so the next pass picks the
    // cursor for the zoomed page afresh.
    smallMapCursor_ = 0;
    viewCursor_ = 0;
    DrawMapPage();
    SetArrowCursor();
    return;
  }
  if (InsideHalfOpen(p.x, p.y, view_)) {
    Drag(p.x, p.y);
    return;
  }
  if (IsPointInRect(p.x, p.y, pageRect)) {
    zoomed_ = 0;
    viewCursor_ = 0;
    SetArrowCursor();
    DrawMapPage();
  }
}

ScreenBase* ConstructTheatreMapScreen() { return new TheatreMapScreen; }

// Does nothing when the type is out of range or the screen does not exist.
void SetTheatreMapType(int32_t type) {
  if (type < 0 || type > 4) return;
  if (TheatreMapScreen* screen = Screen()) screen->SetType(type);
}
