// The editor's map view (screen slot 23): the theatre map picture at one of up to five zoom
// levels with every unit of the open mission, their routes and labels, a scale bar and the zoom
// percentage; panning, zooming, measuring, and (map_editing.cpp) selecting, placing and dragging
// units and waypoints. It fills the screen right of the side panel and below the tool bar, in
// whole-screen coordinates.
//
// The view's state is its centre and zoom: the source rectangle of the map picture is always
// derived from them, and the centre is kept where the whole view lies on the map, so the picture,
// the icons drawn over it and the points clicked on it agree at every zoom and near every edge.
#pragma once

#include <cstdint>

#include "editor/editor_geometry.h"
#include "editor/mission_units.h"
#include "platform/draw_port.h"
#include "platform/screen_manager.h"

constexpr int32_t kEditorMapSlot = 23;
constexpr int32_t kMapViewLeft = 192, kMapViewTop = 24;
constexpr int32_t kMaxZoomLevels = 10;
constexpr uint32_t kBlinkTicks = 20;
constexpr uint32_t kEditorPalette = 1194;
extern const char* const kTheatreMapPath;  // "TALVOR:Text:VeskaMap.bmp"

// Why the map view could not be set up.
enum class MapSetUpResult { Ok, NoMapPicture, MapTooSmall, NoBuffer };

class EditorMapScreen : public ScreenBase {
 public:
  EditorMapScreen();
  ~EditorMapScreen() override;

  void Open() override;
  bool HandleEvent(KeyEvent event) override;
  void Idle() override;
  void Redraw() override;

  uint8_t isSetUp = 0;
  DrawRect viewRect{0, 0, 0, 0};    // screen pixels
  DrawRect sourceRect{0, 0, 0, 0};  // map pixels, right and bottom outside
  DrawRect destRect{0, 0, 0, 0};
  int32_t centreX = 0, centreY = 0;  // the map point at the middle of the view
  int32_t mapWidth = 0, mapHeight = 0;
  OffscreenBuffer* viewBuffer = nullptr;  // origin at the view's top-left corner
  OffscreenBuffer* mapBuffer = nullptr;   // the whole map picture
  int32_t defaultZoom = 0;
  int32_t zoomIndex = 0;
  uint8_t needsRedraw = 0;
  float zoomLevels[kMaxZoomLevels] = {};  // map pixels per screen pixel, zoomed out first
  int32_t zoomCount = 0;
  uint8_t blinkOn = 1;
  uint32_t nextBlink = 0;
  MapSetUpResult lastSetUp = MapSetUpResult::Ok;
  uint32_t lastArrowTick = 0;  // the arrows move the view or the selection once a tick
};

EditorMapScreen* GetEditorMap();  // slot 23, or null
bool IsEditorMapOpen();

bool InitEditorMap(EditorMapScreen* map);
void FreeEditorMap(EditorMapScreen* map);
// The zoom table for a map picture and a view: 2.0 when the map holds twice the view each way,
// then 1.0 (the default), 0.5, 0.25, 0.125 when it holds the view. Returns the count (0 when the
// map is smaller than the view) and the default index.
int32_t BuildZoomTable(int32_t mapWidth, int32_t mapHeight, int32_t viewWidth, int32_t viewHeight,
                       float* levels, int32_t* defaultIndex);
float GetMapZoom(const EditorMapScreen& map);
int32_t MapViewWidth(const EditorMapScreen& map);
int32_t MapViewHeight(const EditorMapScreen& map);
// The centre limited so that the whole view lies on the map, and the source rectangle from it.
void UpdateMapViewRects(EditorMapScreen* map);
void CentreMapOn(EditorMapScreen* map, int32_t x, int32_t y);
void ScrollMap(EditorMapScreen* map, int32_t dx, int32_t dy);
// -1 the default zoom; ignored outside the table. The centre stays where it is, limited to the map.
void SetMapZoomIndex(EditorMapScreen* map, int32_t index);
MapPoint ScreenToMapPoint(const EditorMapScreen& map, int32_t x, int32_t y);
ScreenPoint MapToScreenPoint(const EditorMapScreen& map, int32_t mapX, int32_t mapY);
// A screen step (arrow keys) in map pixels, the same size either way and never 0.
int32_t ScreenStepToMap(int32_t step, float zoom);
// While dragging: scrolls when the point (the pointer when null) is in the 30-pixel band at the
// view's edge.
void ScrollMapAtEdge(EditorMapScreen* map, const ScreenPoint* point);
bool IsPointerInMapView(const EditorMapScreen& map);
// Whether the map picture shows water at a map point (false off the picture).
bool IsMapWater(const EditorMapScreen& map, MapPoint p);
// Whether a unit of the category may stand at a map point, or a vehicle column drive to it: a
// ship or the carrier on the water only, a column, SAM or AAA site on land only, aircraft
// anywhere. Every point passes while the map view has no picture.
bool CanStandOnMap(uint32_t category, MapPoint p);
// The default zoom and the map's middle (a new or loaded mission).
void ResetMapView(EditorMapScreen* map);
void RestartMapBlink(EditorMapScreen* map);
// Sets the view's redraw flag when the map exists.
void SetMapNeedsRedraw();
// Draws the map, the scale bar and the units into the view buffer (not to the screen).
void DrawMapViewContents(EditorMapScreen* map);
void CopyMapViewToScreen(EditorMapScreen* map);

// The measure tool's line between two map points and its bearing and distance box.
void DrawMeasureLabel(const EditorMapScreen& map, MapPoint start, MapPoint current);

// The mouse press on the view, by tool and modifier keys.
void HandleMapClick(EditorMapScreen* map);

// The editing half (map_editing.cpp).
void SelectOnMap(EditorMapScreen* map);
void AddWaypointAtClick(EditorMapScreen* map, MapPoint point);
void AddUnitAtClick(EditorMapScreen* map, uint32_t category, MapPoint point);
bool PickUnitWaypoint(EditorMapScreen* map, MissionUnit* unit);
void DragSelectedUnit(EditorMapScreen* map, const ScreenPoint* offset, bool atOnce);
void DragSelectedWaypoint(EditorMapScreen* map, const ScreenPoint* offset, bool atOnce);
void MoveSelectionByStep(EditorMapScreen* map, int32_t dx, int32_t dy);
// The spacing rule for a waypoint after the first moved toward `wanted`: where it goes (its own
// point when it stays).
MapPoint SpacedWaypointPoint(const MissionUnit* unit, const MissionWaypoint* waypoint,
                             MapPoint wanted);
// Moves a unit's position as a drag or key does: kept 20 pixels from its second waypoint and on
// the water or the land its category keeps to, the carrier's aircraft carried along, a base start
// turned into an air start when it moved.
bool MoveUnitTo(MissionDocument& doc, MissionUnit* unit, MapPoint wanted);
