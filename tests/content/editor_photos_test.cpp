// The mission editor's photographs the build made: every picture the Info tab can draw, by unit
// kind, by airbase number and by place, is a resource of the size its frame has, and shows its
// subject rather than an empty backdrop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "editor/mission_units.h"
#include "editor/place_table.h"
#include "fixtures/game_folder.h"
#include "host/host.h"
#include "platform/dib_picture.h"

namespace {

constexpr int32_t kPhotoWidth = 182, kPhotoHeight = 86;   // drawn at (5, 136)
constexpr int32_t kPlaceWidth = 192, kPlaceHeight = 250;  // drawn at (0, 224)

struct Wanted {
  uint32_t id;
  int32_t width, height;
  std::string what;
};

// Every picture the Info tab asks for: the photo of each kind (the airbases by number 0..6) and
// the picture of each place record.
std::vector<Wanted> InfoTabPictures() {
  std::vector<Wanted> wanted;
  std::set<uint32_t> seen;
  auto add = [&](uint32_t id, int32_t w, int32_t h, const std::string& what) {
    if (id != 0 && seen.insert(id).second) wanted.push_back({id, w, h, what});
  };
  for (uint32_t kind = 0; kind < kKindCount; ++kind) {
    MissionUnit unit;
    unit.kind = kind;
    if (kind == kKindBase) {
      for (int32_t number = 0; number <= 6; ++number) {
        unit.number = number;
        add(GetUnitPhoto(&unit, 1), kPhotoWidth, kPhotoHeight, "airbase " + std::to_string(number));
      }
      continue;
    }
    add(GetUnitPhoto(&unit, 1), kPhotoWidth, kPhotoHeight, KindLongName(kind));
  }
  for (int32_t place = 1; place < kPlaceCount; ++place) {
    add(kTheatrePlaces[place].picture, kPlaceWidth, kPlaceHeight, kTheatrePlaces[place].name);
  }
  return wanted;
}

uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 255; }
int32_t Difference(uint32_t a, uint32_t b) {
  return std::abs(int32_t(Channel(a, 16)) - int32_t(Channel(b, 16))) +
         std::abs(int32_t(Channel(a, 8)) - int32_t(Channel(b, 8))) +
         std::abs(int32_t(Channel(a, 0)) - int32_t(Channel(b, 0)));
}

class EditorPhotos : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previous_ = cwd;
    ASSERT_EQ(chdir(fixtures::GameFolder().c_str()), 0);
    ASSERT_TRUE(host::Init(host::Backend::Headless));
  }
  void TearDown() override {
    host::Shutdown();
    EXPECT_EQ(chdir(previous_.c_str()), 0);
  }
  static bool Load(uint32_t id, DibPicture* picture) {
    std::vector<uint8_t> bytes;
    std::string error;
    return host::LoadResource("BITMAP", id, &bytes) &&
           DecodeDib(bytes.data(), bytes.size(), picture, &error);
  }
  std::string previous_;
};

TEST_F(EditorPhotos, EveryPictureTheInfoTabDrawsIsThereAtItsFramesSize) {
  const std::vector<Wanted> wanted = InfoTabPictures();
  ASSERT_FALSE(wanted.empty());
  for (const Wanted& w : wanted) {
    DibPicture picture;
    ASSERT_TRUE(Load(w.id, &picture)) << w.id << " (" << w.what << ")";
    EXPECT_EQ(picture.width, w.width) << w.id << " (" << w.what << ")";
    EXPECT_EQ(picture.height, w.height) << w.id << " (" << w.what << ")";
  }
}

// A photograph whose model was not drawn, or drawn out of frame, is sky or sea or ground from
// side to side: the middle of the picture then matches its edges row by row. A place's picture
// without its buildings (or taken from inside a cloud) is a plain field with hardly an edge.
TEST_F(EditorPhotos, EachPictureShowsItsSubject) {
  for (const Wanted& w : InfoTabPictures()) {
    DibPicture p;
    ASSERT_TRUE(Load(w.id, &p)) << w.id;
    ASSERT_EQ(p.rgb.size(), size_t(p.width) * size_t(p.height));
    auto at = [&](int32_t x, int32_t y) { return p.rgb[size_t(y) * size_t(p.width) + size_t(x)]; };
    if (w.height == kPhotoHeight) {
      int32_t differing = 0, counted = 0;
      for (int32_t y = p.height / 4; y < p.height * 3 / 4; ++y) {
        for (int32_t x = p.width / 3; x < p.width * 2 / 3; ++x) {
          const int32_t edge = std::min(Difference(at(x, y), at(2, y)), Difference(at(x, y), at(p.width - 3, y)));
          differing += edge > 60;
          ++counted;
        }
      }
      EXPECT_GT(differing * 100, counted * 5) << w.id << " (" << w.what << ") looks empty";
      continue;
    }
    // Inside the print's corner marks, above its caption.
    constexpr int32_t kCaption = 17, kMargin = 12;
    int32_t edges = 0;
    for (int32_t y = kMargin; y < p.height - kCaption - kMargin; ++y) {
      for (int32_t x = kMargin; x < p.width - kMargin; ++x) {
        edges += Difference(at(x, y), at(x + 2, y)) > 45 || Difference(at(x, y), at(x, y + 2)) > 45;
      }
    }
    EXPECT_GT(edges, 150) << w.id << " (" << w.what << ") looks empty";
    // The caption under the picture: dark, with the place's name light on it.
    int32_t light = 0;
    for (int32_t y = kPlaceHeight - 14; y < kPlaceHeight - 2; ++y) {
      for (int32_t x = 4; x < kPlaceWidth / 2; ++x) light += Channel(at(x, y), 8) > 150;
    }
    EXPECT_GT(light, 40) << w.id << " (" << w.what << ") has no caption";
    EXPECT_LT(Channel(at(1, kPlaceHeight - 2), 8), 60u) << w.id;
  }
}

}  // namespace
