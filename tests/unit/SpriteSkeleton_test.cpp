// Skeleton sprites: reading skeletons and atlases from the file roots, frames
// and posing, drawing slots, and the geometry tests on bounding boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "DrawDevice_fixture.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector/Skeleton_Class.h"
#include "Files/Sprite/Vector/Sprite_Vector.h"
#include "Files/Support/DS/DS_List.h"
#include "Files/Support/DS/DS_Map.h"
#include "Files/Support/DS/Support_Data_Structures.h"
#include "HostFolders_fixture.h"

namespace {

// Loads a small Spine skeleton, its atlas and a page image from a temporary folder, then checks
// loader errors, posing, lookups by name, collision tests, list and map output and drawn pixels.
// CSkeletonAnimation holds the loaded data, and each CSkeletonInstance built on it carries its own
// pose, skin and attachments, so the tests load the data first and keep it alive as long as the
// instance. Many expected numbers follow from the sizes and key times in the two texts below and
// change with them.
const char* const kAtlas =
    "\npage.png\nsize: 4,4\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n"
    "white\n  rotate: false\n  xy: 1, 2\n  size: 2, 2\n  orig: 2, 2\n  offset: 0, 0\n  index: -1\n";

// Tests address parts of this by position: bone 1 is arm, slot 0 is body, slot 2 is the one
// without an attachment. The body box hangs on arm, which walk moves, while the bounding box hangs
// on root and stays put. Walk is the animation a new instance starts with.
const char* const kSkeleton = R"({
 "skeleton": {"spine": "2.1.27", "width": 20, "height": 20},
 "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 10}],
 "slots": [
  {"name": "body", "bone": "arm", "attachment": "box"},
  {"name": "hit", "bone": "root", "attachment": "bb"},
  {"name": "empty", "bone": "root"},
  {"name": "tint", "bone": "root", "color": "ff0000ff", "attachment": "box"}
 ],
 "skins": {
  "default": {
   "body": {"box": {"width": 20, "height": 20, "path": "white"}},
   "hit": {"bb": {"type": "boundingbox", "vertices": [-10, -10, 10, -10, 10, 10, -10, 10]}},
   "tint": {"box": {"x": 40, "width": 20, "height": 20, "path": "white"}}
  },
  "other": {"body": {"box": {"width": 4, "height": 4, "path": "white"}}}
 },
 "animations": {
  "walk": {"bones": {"arm": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 30, "y": 0}]}}},
  "idle": {"slots": {"body": {"color": [{"time": 0, "color": "ffffffff"}, {"time": 2, "color": "000000ff"}]}}}
 }
})";

// Matches the 4 by 4 page size the atlas declares. All bytes 255 give opaque white, so a drawn
// region shows the tint of its slot.
std::string WhitePNG() {
  std::vector<uint8_t> px(4 * 4 * 4, 255);
  const std::vector<uint8_t> png = Image_EncodePNG(4, 4, px.data());
  return std::string(png.begin(), png.end());
}

// The skeleton files in the installed folder of a temporary pair of roots.
struct SkeletonFiles {
  HostFolders folders;
  void Make(const std::string& json, const std::string& atlas = kAtlas) {
    folders.Make("/tmp/tess_skeleton_XXXXXX");
    WriteHostFile(folders.temp + "/inst/spine/hero.json", json);
    WriteHostFile(folders.temp + "/inst/spine/hero.atlas", atlas);
    WriteHostFile(folders.temp + "/inst/spine/page.png", WhitePNG());
  }
  // Also runs when a failed ASSERT leaves the test early, so the folder does not stay behind.
  ~SkeletonFiles() { folders.Remove(); }
};

class SkeletonData : public ::testing::Test {
 protected:
  void SetUp() override {
    console_capture::CaptureConsole();
    skel::SetYDown(true);
  }
  // Runs before the fixture's members are destroyed, so the textures go while a derived fixture's
  // skeleton data still exists.
  void TearDown() override {
    GR_Texture_Free_All();
    console_capture::ReleaseConsole();
  }
  std::string& Console() { return console_capture::ConsoleText(); }
};

TEST_F(SkeletonData, AJsonSkeletonLoadsWithItsAtlasAndReportsThem) {
  SkeletonFiles files;
  files.Make(kSkeleton);
  CSprite sprite;
  ASSERT_EQ(Sprite_LoadSkeletonFile(&sprite, "spine/hero.json"), 1) << Console();
  EXPECT_EQ(sprite.m_kind, kSpriteKindSkeleton);
  EXPECT_EQ(sprite.m_numFrames, 2147483647);
  EXPECT_NE(Console().find("First region name: white, x: 1, y: 2\n"), std::string::npos) << Console();
  EXPECT_NE(Console().find("First page name: page.png, size: 4, 4\n"), std::string::npos);
  EXPECT_NE(Console().find("Default skin name: default\n"), std::string::npos);
  const skel::AtlasRegion& r = sprite.m_pSkeleton->m_pAtlas->regions[0];
  // The region starts at x 1 of a page 4 wide, so u is 1 / 4 = 0.25. It starts at y 2 and is 2
  // high, so v2 is (2 + 2) / 4 = 1.
  EXPECT_FLOAT_EQ(r.u, 0.25f);
  EXPECT_FLOAT_EQ(r.v2, 1.0f);
  EXPECT_GE(sprite.m_pSkeleton->m_pAtlas->pages[0].texture, 0);
}

TEST_F(SkeletonData, BadSkeletonsFailTheReaderWithTheirError) {
  // Pairs each damaged input with text its error must contain. In the mesh, six uv numbers make
  // three vertices, so triangle index 3 is one past the last. The skinned mesh vertex reads as one
  // bone, index 4, then x, y and weight, where only bone 0 exists.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "nobody"}]})", "Error: Slot bone not found: nobody\n"},
      {R"({"bones": [{"name": "root", "x": "far"}]})", "Error: Bad number: x\n"},
      {R"({"bones": [{"name": "a", "parent": "b"}]})", "Error: Parent bone not found: b\n"},
      {R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
          "skins": {"default": {"s": {"m": {"type": "mesh", "path": "white", "uvs": [0, 0, 1, 0, 1, 1],
          "vertices": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 3]}}}}})", "Error: Index out of range: triangles\n"},
      {R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
          "skins": {"default": {"s": {"m": {"type": "skinnedmesh", "path": "white", "uvs": [0, 0],
          "vertices": [1, 4, 0, 0, 1], "triangles": []}}}}})", "Error: Index out of range: bone index\n"},
      {R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
          "skins": {"default": {"s": {"r": {"path": "nothing"}}}}})", "Error: Region not found in atlas: nothing"},
      {R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
          "skins": {"default": {"s": {"r": {"type": "path"}}}}})", "Error: Unknown attachment type: path"},
      {R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"ghost": {}}}}})", "Error: Bone not found: ghost\n"},
      {R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "color": "red"}]})", "Error: Bad colour: red\n"},
      {R"({"bones": [)", "Error: Invalid JSON"},
  };
  for (const auto& [json, error] : cases) {
    SkeletonFiles files;
    files.Make(json);
    // Without this a message left by the previous case could satisfy the search below.
    Console().clear();
    CSkeletonAnimation data;
    EXPECT_EQ(data.LoadFromFile("spine/hero.json"), 0) << json;
    EXPECT_FALSE(data.IsValid());
    EXPECT_NE(Console().find(error), std::string::npos) << Console();
  }
  SkeletonFiles badAtlas;
  badAtlas.Make(kSkeleton, "page.png\nwhite\n  xy: 1, lots\n");
  CSkeletonAnimation data;
  EXPECT_EQ(data.LoadFromFile("spine/hero.json"), 0);
  EXPECT_NE(Console().find("Error: Bad region value"), std::string::npos) << Console();
}

TEST_F(SkeletonData, SkeletonFilesComeFromTheTwoRootsOnly) {
  SkeletonFiles files;
  files.Make(kSkeleton);
  CSkeletonAnimation data;
  EXPECT_EQ(data.LoadFromFile((files.folders.temp + "/../spine/hero.json").c_str()), 0);
  EXPECT_EQ(data.LoadFromFile("../../spine/hero.json"), 0);
  EXPECT_EQ(data.LoadFromFile("spine/hero.json"), 1);
}

// Loads the data before each test body. A failed ASSERT in SetUp makes GoogleTest skip the body,
// so the tests may use m_Data without checking it.
class SkeletonPose : public SkeletonData {
 protected:
  void SetUp() override {
    SkeletonData::SetUp();
    m_Files.Make(kSkeleton);
    ASSERT_EQ(m_Data.LoadFromFile("spine/hero.json"), 1) << Console();
  }
  SkeletonFiles m_Files;
  CSkeletonAnimation m_Data;
};

TEST_F(SkeletonPose, FramesFollowTheRoomSpeedAndPosingCatchesUp) {
  CSkeletonInstance s(&m_Data);
  ASSERT_NE(s.m_pCurrentAnimation, nullptr);
  EXPECT_EQ(s.GetFrameCount(), 30);  // 1.0 s at 30 frames a second, no room
  s.Pose(29, nullptr, 0, 0, 1, 1, 0);
  EXPECT_NEAR(s.m_pState->tracks[0]->time, 29.0f / 30.0f, 1e-5f);
  s.Pose(31, nullptr, 0, 0, 1, 1, 0);  // 1 - 29 + 30 = 2 frames
  EXPECT_NEAR(s.m_pState->tracks[0]->time, 31.0f / 30.0f, 1e-5f);
  // 31 / 30 s loops to 1 / 30 s into the walk, and the arm goes 30 units in one second, so x is 1.
  EXPECT_NEAR(s.m_pSkeleton->bones[1].x, 1.0f, 1e-3f);
  s.Pose(29, nullptr, 0, 0, 1, 1, 0);  // 29 - 1 = 28 frames
  EXPECT_NEAR(s.m_pState->tracks[0]->time, 59.0f / 30.0f, 1e-5f);
  // The same pose again changes nothing.
  s.m_pSkeleton->bones[1].x = 99;
  s.Pose(29, nullptr, 0, 0, 1, 1, 0);
  // A fresh pose would put about 29 here, so the planted 99 survives only if Pose leaves the bones
  // alone for unchanged arguments.
  EXPECT_EQ(s.m_pSkeleton->bones[1].x, 99);
}

// The sign and the size of the scale part ways: -2 sets flipX and leaves 2 on the root bone.
TEST_F(SkeletonPose, ANegativeXScaleFlipsTheSkeletonAndKeepsAPositiveRootScale) {
  CSkeletonInstance s(&m_Data);
  s.Pose(1, nullptr, 50, 60, -2, 1, 0);
  EXPECT_TRUE(s.m_pSkeleton->flipX);
  EXPECT_FALSE(s.m_pSkeleton->flipY);
  EXPECT_EQ(s.m_pSkeleton->bones[0].scaleX, 2.0f);
  EXPECT_EQ(s.m_pSkeleton->x, 50.0f);
}

TEST_F(SkeletonPose, AnimationsSkinsAndAttachmentsAreChosenByName) {
  CSkeletonInstance s(&m_Data);
  s.m_frame = 5;
  EXPECT_EQ(s.SetAnimation("idle"), 1);
  EXPECT_EQ(s.m_frame, 0);
  EXPECT_STREQ(s.GetAnimation(0), "idle");
  EXPECT_EQ(s.GetFrameCount(), 60);
  EXPECT_EQ(s.SetAnimation("fly"), 0);
  EXPECT_STREQ(s.GetAnimation(-1), "");
  EXPECT_STREQ(s.GetAnimation(99), "");
  EXPECT_FLOAT_EQ(s.GetAnimationDuration("idle"), 2.0f);
  EXPECT_FLOAT_EQ(s.GetAnimationDuration("fly"), 0.0f);
  EXPECT_NE(Console().find("WARNING: Could not find animation \"fly\"\n"), std::string::npos);
  EXPECT_EQ(s.SetAnimationExt("walk", 1000000), 0);  // no track table that long
  EXPECT_STREQ(s.GetSkin(), "default");
  s.SetSkin("other");
  EXPECT_STREQ(s.GetSkin(), "other");
  // Changing the skin looks the slot's attachment up again by name: still box, but the one 4 wide
  // from the other skin instead of the default one 20 wide.
  EXPECT_FLOAT_EQ(s.m_pSkeleton->slots[0].attachment->width, 4.0f);
  EXPECT_STREQ(s.GetAttachment("body"), "box");
  s.SetAttachment("body", "nothing");  // neither in a skin nor made at run time
  EXPECT_STREQ(s.GetAttachment("body"), "box");
  s.SetAttachment("body", nullptr);
  EXPECT_STREQ(s.GetAttachment("body"), "");
  EXPECT_EQ(s.SetAttachment("nowhere", "box"), 0);
}

TEST_F(SkeletonPose, GeometryTestsUseTheBoundingBoxPolygons) {
  CSkeletonInstance s(&m_Data);
  // Frame, x, y, x scale, y scale, angle. The polygon reaches 10 each way from the root, so it
  // covers 90 to 110 on both axes.
  const CSkeletonInstance::PoseArgs at{0, 100, 100, 1, 1, 0};
  int32_t box[4];
  EXPECT_FALSE(s.GetBoundingBox(at, box));  // not posed yet
  // The collision test poses the skeleton from its arguments. GetBoundingBox does not, which is
  // why it fails before this call and succeeds after it.
  EXPECT_TRUE(s.CollidePoint(at, 105, 95));
  EXPECT_FALSE(s.CollidePoint(at, 115, 95));
  ASSERT_TRUE(s.GetBoundingBox(at, box));
  EXPECT_EQ(box[0], 90);
  EXPECT_EQ(box[1], 90);
  EXPECT_EQ(box[2], 110);
  EXPECT_EQ(box[3], 110);
  // Wholly inside without touching the outline: no collision.
  EXPECT_FALSE(s.CollideRectangle(at, 95, 95, 105, 105));
  EXPECT_TRUE(s.CollideRectangle(at, 95, 95, 120, 105));
  EXPECT_TRUE(s.CollideLine(at, 80, 100, 120, 100));
  EXPECT_FALSE(s.CollideLine(at, 80, 80, 120, 80));
  // Ellipses with a zero radius test their centre line only.
  EXPECT_TRUE(s.CollideEllipse(at, 100, 100, 100, 100));
  EXPECT_TRUE(s.CollideEllipse(at, 100, 80, 100, 120));
  EXPECT_FALSE(s.CollideEllipse(at, 130, 130, 130, 130));
  // The radius is 15 and the polygon's corners are sqrt(200), about 14.1, from the centre. The
  // polygon lies wholly inside the ellipse with no outlines crossing, and that counts as a hit.
  EXPECT_TRUE(s.CollideEllipse(at, 85, 85, 115, 115));
  // x scale 2 takes the rotated box test even at angle 0.
  EXPECT_TRUE(s.CollideEllipse({0, 100, 100, 2, 1, 0}, 85, 85, 115, 115));
  CSkeletonInstance other(&m_Data);
  // At x 115 the other polygon covers 105 to 125, so the outlines cross; at half scale it covers
  // 95 to 105 and they do not meet.
  EXPECT_TRUE(s.CollideSkeleton(at, &other, {0, 115, 100, 1, 1, 0}));
  EXPECT_FALSE(s.CollideSkeleton(at, &other, {0, 100, 100, 0.5f, 0.5f, 0}));  // wholly inside
  EXPECT_FALSE(s.CollideSkeleton(at, &other, {0, 200, 100, 1, 1, 0}));
}

TEST_F(SkeletonPose, ListsNameAnimationsSkinsAndSlots) {
  auto* list = new CDS_List();
  const int32_t index = g_DS.lists.Store(list);
  // This call and the next both append: walk and idle at 0 and 1, then default and other at 2 and
  // 3.
  m_Data.GetAnimationList(list);
  m_Data.GetSkinList(list);
  ASSERT_EQ(list->Size(), 4);
  EXPECT_STREQ(list->GetItem(0)->pString, "walk");
  EXPECT_STREQ(list->GetItem(3)->pString, "other");
  list->Clear();
  m_Data.GetSlotList(list);
  ASSERT_EQ(list->Size(), 4);
  // For slots the list holds map ids as numbers, one map per slot, in the order of the skeleton's
  // slots.
  const int32_t empty = static_cast<int32_t>(list->GetItem(2)->val);
  CDS_Map* map = DS_Map_Get(empty);
  ASSERT_NE(map, nullptr);
  RValue key;
  key.flags = 0;
  RValue_SetString(&key, "attachment");
  EXPECT_STREQ(map->Find(&key)->value.pString, "(none)");
  RValue_Free(&key);
  for (int i = 0; i < 4; ++i) DS_Map_Destroy(static_cast<int32_t>(list->GetItem(i)->val));
  delete g_DS.lists.Detach(index);
}

TEST_F(SkeletonPose, BoneMapsReadAndWriteBones) {
  CSkeletonInstance s(&m_Data);
  const int32_t map = DS_Map_CreateFromPairs(0);
  EXPECT_EQ(s.GetBoneData("arm", map), 1);
  EXPECT_EQ(s.GetBoneData("leg", map), 0);
  EXPECT_EQ(s.GetBoneState("arm", 12345), 0);
  CDS_Map* m = DS_Map_Get(map);
  RValue key;
  key.flags = 0;
  RValue_SetString(&key, "length");
  EXPECT_EQ(m->Find(&key)->value.val, 10.0);
  RValue_Free(&key);
  RValue_SetString(&key, "parent");
  EXPECT_STREQ(m->Find(&key)->value.pString, "root");
  RValue_Free(&key);
  DS_Map_Destroy(map);
  // Each pair is a key, a number and a string, where a null string means the number counts. The
  // angle comes as text, and SetBoneState turns "45" into a rotation of 45.
  const int32_t state = DS_Map_CreateFromPairs(2, "x", 7.0, nullptr, "angle", 0.0, "45");
  EXPECT_EQ(s.SetBoneState("arm", state), 1);
  EXPECT_EQ(s.m_pSkeleton->bones[1].x, 7.0f);
  EXPECT_EQ(s.m_pSkeleton->bones[1].rotation, 45.0f);
  DS_Map_Destroy(state);
}

using draw_fixture::kBlack;
using draw_fixture::kSize;

// Built on the drawing fixture, not on SkeletonData, so messages are read from
// draw_fixture::g_console and each test loads the skeleton itself.
class SkeletonDraw : public draw_fixture::DrawDeviceTest {
 protected:
  void Prepare() override {
    DrawDeviceTest::Prepare();
    m_Files.Make(kSkeleton);
  }
  SkeletonFiles m_Files;
};

TEST_F(SkeletonDraw, RegionsDrawAtTheirPoseAndSlotsTintThem) {
  CSkeletonAnimation data;
  ASSERT_EQ(data.LoadFromFile("spine/hero.json"), 1) << draw_fixture::g_console;
  // Frame 0: the body box (white) at 20 +- 10, the tinted box (red) 40 to the right.
  data.DrawFrame(nullptr, nullptr, 0, 20, 20, 1, 1, 0, 0xFFFFFF, 1.0f);
  std::vector<uint32_t> screen = Screen();
  EXPECT_EQ(screen[20 * kSize + 15], draw_fixture::kWhite);
  // The tinted box is centred at 20 + 40 = 60 and covers 50 to 70. Column 35, checked next, falls
  // in the gap after the body box, which ends at 30.
  EXPECT_EQ(screen[20 * kSize + 55], draw_fixture::kRed);
  EXPECT_EQ(screen[20 * kSize + 35], kBlack);
  Clear();
  // 0.5 s of the 1 s walk poses frame 15: the arm has moved 15 to the right.
  data.DrawTime("walk", nullptr, 0.5f, 20, 60, 1, 1, 0, 0xFFFFFF, 1.0f);
  screen = Screen();
  // The body box is now centred at 20 + 15 = 35 and covers 25 to 45. With the arm at rest column
  // 42 would be black and column 22 white.
  EXPECT_EQ(screen[60 * kSize + 42], draw_fixture::kWhite);
  EXPECT_EQ(screen[60 * kSize + 26], draw_fixture::kWhite);
  EXPECT_EQ(screen[60 * kSize + 22], kBlack);
}

TEST_F(SkeletonDraw, AnAttachmentFromFrame7OfA3FrameSpriteShowsFrame1) {
  PackTextures textures;
  const std::vector<uint32_t> red(16, draw_fixture::kRed), green(16, draw_fixture::kGreen),
      blue(16, draw_fixture::kBlue);
  ASSERT_EQ(PackAndLoad({Sprite(textures, "spr_parts", 4, 4, {red, green, blue})}, {}, textures), 1);
  CSkeletonAnimation data;
  ASSERT_EQ(data.LoadFromFile("spine/hero.json"), 1);
  CSkeletonInstance s(&data);
  // Frame 7 wraps to 7 % 3 = 1, the green one. Scale 5 makes the 4 by 4 image 20 pixels across, so
  // around 50 it covers 40 to 60, which takes in the pixel at 59 checked below.
  s.CreateAttachment("part", Sprite_Data(0), 7, 0, 0, 5, 5, 0);
  ASSERT_EQ(s.m_runtimeAttachments.size(), 1u);
  EXPECT_EQ(s.SetAttachment("body", "part"), 1);
  EXPECT_STREQ(s.GetAttachment("body"), "part");
  s.Pose(0, nullptr, 50, 50, 1, 1, 0);
  data.DrawSkeleton(*s.m_pSkeleton, 0xFFFFFF, 1.0f);
  const std::vector<uint32_t> screen = Screen();
  EXPECT_EQ(screen[50 * kSize + 50], draw_fixture::kGreen);
  EXPECT_EQ(screen[59 * kSize + 59], draw_fixture::kGreen);
  // A copy makes the attachment again and shows it too.
  CSkeletonInstance copy(&data);
  // The attachment was created on s alone, so copy has no part until this call.
  copy.CopyFrom(s);
  EXPECT_STREQ(copy.GetAttachment("body"), "part");
}

}  // namespace
