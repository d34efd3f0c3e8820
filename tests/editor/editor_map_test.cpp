#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editor/editor_map.h"

namespace {

TEST(EditorMapZoom, TheTableFollowsHowManyViewsTheMapHolds) {
  struct Row {
    int32_t mapW, mapH, viewW, viewH;
    int32_t count, defaultIndex;
    float first;
  };
  const Row rows[] = {
      {896, 912, 448, 456, 5, 1, 2.0f},   // just twice the 640 x 480 view
      {895, 912, 448, 456, 4, 0, 1.0f},   // one pixel short
      {896, 911, 448, 456, 4, 0, 1.0f},
      {2560, 1600, 832, 744, 5, 1, 2.0f},  // 1024 x 768
      {1600, 1600, 832, 744, 4, 0, 1.0f},
      {2560, 1600, 608, 576, 5, 1, 2.0f},  // 800 x 600
      {447, 456, 448, 456, 0, 0, 0.0f},    // smaller than the view
  };
  for (const Row& row : rows) {
    float levels[kMaxZoomLevels] = {};
    int32_t def = -1;
    EXPECT_EQ(BuildZoomTable(row.mapW, row.mapH, row.viewW, row.viewH, levels, &def), row.count)
        << row.mapW << "x" << row.mapH;
    EXPECT_EQ(def, row.defaultIndex);
    if (row.count > 0) {
      EXPECT_EQ(levels[0], row.first);
      EXPECT_EQ(levels[row.count - 1], 0.125f);
    }
  }
}

// A view over a map without pictures or buffers: the geometry alone.
EditorMapScreen* MakeView(EditorMapScreen* map, int32_t screenW, int32_t screenH) {
  map->viewRect = DrawRect{kMapViewLeft, kMapViewTop, screenW, screenH};
  map->mapWidth = 2560;
  map->mapHeight = 1600;
  map->zoomCount = BuildZoomTable(map->mapWidth, map->mapHeight, MapViewWidth(*map),
                                  MapViewHeight(*map), map->zoomLevels, &map->defaultZoom);
  map->zoomIndex = map->defaultZoom;
  CentreMapOn(map, map->mapWidth / 2, map->mapHeight / 2);
  return map;
}

// At every zoom, after centring on each corner and the middle (and after zooming there), the
// picture's source rectangle lies on the map, the centre is the view's middle, and map points
// and screen points agree within a pixel.
TEST(EditorMapView, CentreAndSourceRectangleAgreeNearEveryCorner) {
  for (auto size : {std::pair{640, 480}, std::pair{800, 600}, std::pair{1024, 768}}) {
    EditorMapScreen map;
    MakeView(&map, size.first, size.second);
    const MapPoint targets[] = {{0, 0}, {2559, 0}, {0, 1599}, {2559, 1599}, {1280, 800},
                                {-500, 5000}};
    for (int32_t zoom = 0; zoom < map.zoomCount; ++zoom) {
      for (const MapPoint& t : targets) {
        for (bool zoomAfter : {false, true}) {
          SCOPED_TRACE(std::to_string(size.first) + " zoom " + std::to_string(zoom) + " at " +
                       std::to_string(t.x) + "," + std::to_string(t.y));
          if (zoomAfter) {
            SetMapZoomIndex(&map, 0);
            CentreMapOn(&map, t.x, t.y);
            SetMapZoomIndex(&map, zoom);
          } else {
            SetMapZoomIndex(&map, zoom);
            CentreMapOn(&map, t.x, t.y);
          }
          const float z = GetMapZoom(map);
          const DrawRect& s = map.sourceRect;
          EXPECT_GE(s.left, 0);
          EXPECT_GE(s.top, 0);
          EXPECT_LE(s.right, map.mapWidth);
          EXPECT_LE(s.bottom, map.mapHeight);
          EXPECT_EQ(s.right - s.left, int32_t(float(MapViewWidth(map)) * z));
          // The view's middle shows the centre.
          const MapPoint mid = ScreenToMapPoint(map, map.viewRect.left + MapViewWidth(map) / 2,
                                                map.viewRect.top + MapViewHeight(map) / 2);
          EXPECT_NEAR(mid.x, map.centreX, 1);
          EXPECT_NEAR(mid.y, map.centreY, 1);
          // The view's corners show the source rectangle's corners.
          const MapPoint topLeft = ScreenToMapPoint(map, map.viewRect.left, map.viewRect.top);
          EXPECT_EQ(topLeft.x, s.left);
          EXPECT_EQ(topLeft.y, s.top);
          // A map point shown on the screen is found there again, within the pixel the
          // reduction leaves out.
          for (int32_t mx = s.left; mx < s.right; mx += 37) {
            const ScreenPoint on = MapToScreenPoint(map, mx, s.top + 50);
            const MapPoint back = ScreenToMapPoint(map, on.x, on.y);
            EXPECT_LE(std::abs(back.x - mx), 1) << mx;
            EXPECT_LE(std::abs(back.y - (s.top + 50)), 1) << mx;
          }
        }
      }
    }
  }
}

TEST(EditorMapView, ZoomKeysStopAtTheEndsOfTheTable) {
  EditorMapScreen map;
  MakeView(&map, 640, 480);
  SetMapZoomIndex(&map, map.zoomCount);
  EXPECT_EQ(map.zoomIndex, map.defaultZoom);
  SetMapZoomIndex(&map, -2);
  EXPECT_EQ(map.zoomIndex, map.defaultZoom);
  SetMapZoomIndex(&map, 0);
  SetMapZoomIndex(&map, -1);
  EXPECT_EQ(map.zoomIndex, map.defaultZoom);
}

TEST(EditorMapView, ArrowStepsAreTheSameSizeEitherWay) {
  struct Row {
    float zoom;
    int32_t step;
  };
  const Row rows[] = {{2.0f, 10}, {1.0f, 5}, {0.5f, 3}, {0.25f, 1}, {0.125f, 1}};
  for (const Row& row : rows) {
    EXPECT_EQ(ScreenStepToMap(5, row.zoom), row.step) << row.zoom;
    EXPECT_EQ(ScreenStepToMap(-5, row.zoom), -row.step) << row.zoom;
  }
  EXPECT_EQ(ScreenStepToMap(0, 1.0f), 0);
}

TEST(EditorMapView, DraggingNearAnEdgeScrollsTowardIt) {
  EditorMapScreen map;
  MakeView(&map, 640, 480);
  struct Row {
    ScreenPoint at;
    int32_t dx, dy;
  };
  // The 448 x 456 view from (192, 24): a 30-pixel band, thirds for the direction.
  const Row rows[] = {
      {{416, 252}, 0, 0},   {{195, 252}, -10, 0}, {{637, 252}, 10, 0}, {{416, 27}, 0, -10},
      {{416, 477}, 0, 10},  {{195, 27}, -10, -10}, {{637, 477}, 10, 10}, {{250, 30}, -10, -10},
  };
  for (const Row& row : rows) {
    CentreMapOn(&map, 1280, 800);
    ScrollMapAtEdge(&map, &row.at);
    EXPECT_EQ(map.centreX - 1280, row.dx) << row.at.x << "," << row.at.y;
    EXPECT_EQ(map.centreY - 800, row.dy) << row.at.x << "," << row.at.y;
  }
}

}  // namespace
