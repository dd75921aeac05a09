// The draw-state and sprite-drawing builtins on the headless device: packed
// sprites loaded by the game-file loader, drawn through the builtins as game
// code calls them, and read back.
#include <cmath>

#include "DrawDevice_fixture.h"
#include "Files/Sprite/Vector/Skeleton_Class.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Bitmap/TBitmap.h"
#include "Files/Step/Run_Main.h"
#include "Files/Sprite/Sprite_Class.h"

using namespace draw_fixture;

namespace {

// Draws small packed sprites through the builtins on a headless device, then checks the pixels
// read back, the vertices pending in g_Batch, the render states and the console text. SetUp loads
// three sprites that the tests address by index, and Call finds a builtin by name and runs it with
// real arguments. A queued quad adds four vertices to the batch, so tests that count them flush
// first to start from zero. Draw state such as alpha and colour carries over from one call to the
// next, which is why tests set it back before they go on.
class DrawBuiltinsTest : public DrawDeviceTest {
 protected:
  void SetUp() override {
    DrawDeviceTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so it has to be
    // tested here before the device is used.
    if (IsSkipped() || HasFatalFailure()) return;
    Code_Function_Free();
    Function_Graphics_Register();
    // 0: the 4 x 3 picture with origin (1, 1); 1: 2 x 2 white; 2: three 2 x 2
    // frames red, green, blue.
    PackTextures textures;
    std::vector<PackSprite> sprites;
    sprites.push_back(Sprite(textures, "spr_pic", 4, 3, {Picture4x3()}, 1, 1));
    sprites.push_back(Sprite(textures, "spr_white", 2, 2, {std::vector<uint32_t>(4, kWhite)}));
    sprites.push_back(Sprite(textures, "spr_frames", 2, 2,
                             {std::vector<uint32_t>(4, kRed), std::vector<uint32_t>(4, kGreen), std::vector<uint32_t>(4, kBlue)}));
    ASSERT_EQ(PackAndLoad(sprites, {}, textures), 1) << g_console;
  }
  void TearDown() override {
    // Reverse of SetUp: the builtins go first, then the device beneath them.
    Code_Function_Free();
    DrawDeviceTest::TearDown();
  }

  RValue Call(const char* name, const std::vector<double>& args, CInstance* self = nullptr) {
    int32_t id = -1;
    EXPECT_EQ(Code_Function_Find(name, &id), 1) << name;
    RValue result{};
    RValue_SetReal(&result, 0);
    const BuiltinFunction* f = Code_Function_Get(id);
    if (f == nullptr) return result;
    // The number of arguments must equal the registered count, so a call with a wrong count has to
    // go to the routine directly, as the swf level check does.
    EXPECT_EQ(f->argCount, static_cast<int32_t>(args.size())) << name;
    std::vector<RValue> a(args.size());
    for (size_t i = 0; i < args.size(); ++i) RValue_SetReal(&a[i], args[i]);
    f->routine(result, self, self, static_cast<int>(a.size()), a.data());
    return result;
  }
  // Reads val without looking at the kind, so it suits builtins that return a number; one that
  // writes no result reads as the 0 set in Call.
  double Real(const char* name, const std::vector<double>& args) { return Call(name, args).val; }
};

}  // namespace

TEST_F(DrawBuiltinsTest, SpritesDrawWithOriginScaleRotationColourAndAlpha) {
  const std::vector<uint32_t> picture = Picture4x3();
  // The origin (1, 1) goes to the position, also for a second quad merged
  // into the batch of the first.
  Call("draw_sprite", {0, 0, 10, 20});
  Call("draw_sprite", {0, 0, 40, 50});
  std::vector<uint32_t> screen = Screen();
  // Position (10, 20) less the origin (1, 1) puts the top-left pixel at (9, 19). The black checks
  // that follow look one pixel right of the picture and one above it.
  EXPECT_EQ(Region(screen, 9, 19, 4, 3), picture);
  EXPECT_EQ(screen[19 * kSize + 13], kBlack);
  EXPECT_EQ(screen[18 * kSize + 9], kBlack);
  EXPECT_EQ(Region(screen, 39, 49, 4, 3), picture);
  EXPECT_EQ(screen[49 * kSize + 43], kBlack);
  EXPECT_EQ(screen[48 * kSize + 39], kBlack);

  // Scaled about the origin: every pixel twice as wide, three times as high.
  Clear();
  Call("draw_sprite_ext", {0, 0, 30, 40, 2, 3, 0, 0xFFFFFF, 1});
  screen = Screen();
  // The origin offset scales too: left is 30 - 1 * 2 = 28 and top is 40 - 1 * 3 = 37, so the 8 x 9
  // result ends before column 36.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(screen[(37 + y) * kSize + 28 + x], picture[(y / 3) * 4 + x / 2]) << x << "," << y;
  EXPECT_EQ(screen[37 * kSize + 36], kBlack);

  // A quarter turn counter-clockwise about the origin: the top row runs up
  // the column left of the position.
  Clear();
  Call("draw_sprite_ext", {0, 0, 50, 50, 1, 1, 90, 0xFFFFFF, 1});
  screen = Screen();
  // Picture pixel u of the top row lands in column 49 at row 50 - u, so the row runs from 50 up to
  // 47.
  for (int u = 0; u < 4; ++u) EXPECT_EQ(screen[(50 - u) * kSize + 49], picture[u]) << u;

  // Mirrored: the picture's right column lands left of the position.
  Clear();
  Call("draw_sprite_ext", {0, 0, 70, 70, -1, 1, 0, 0xFFFFFF, 1});
  screen = Screen();
  // Column 0 lies left of the origin, so mirroring moves it to the right, at 70; column 3 goes to
  // 67.
  EXPECT_EQ(screen[69 * kSize + 70], picture[0]);
  EXPECT_EQ(screen[69 * kSize + 67], picture[3]);

  // Colour tints (red on white) and alpha blends.
  Clear();
  // Red is the low byte of a colour, so 255 is pure red.
  Call("draw_sprite_ext", {1, 0, 0, 0, 1, 1, 0, 255, 1});
  Call("draw_sprite_ext", {1, 0, 10, 0, 1, 1, 0, 0xFFFFFF, 0.5});
  screen = Screen();
  EXPECT_EQ(screen[0], kRed);
  // White at half alpha over black gives about 127; the tolerance of 2 allows for rounding in the
  // blend.
  EXPECT_NEAR(static_cast<int>(screen[10] & 0xFF), 127, 2);
  EXPECT_NEAR(static_cast<int>((screen[10] >> 16) & 0xFF), 127, 2);

  // The plain form draws with the draw alpha.
  Call("draw_set_alpha", {0.5});
  Call("draw_sprite", {1, 0, 20, 0});
  screen = Screen();
  EXPECT_NEAR(static_cast<int>(screen[20] & 0xFF), 127, 2);
  // The draw alpha stays set between calls and would dim the plain draws that follow.
  Call("draw_set_alpha", {1});

  // Stretched to 6 x 4 from its top-left, the origin left out.
  Clear();
  Call("draw_sprite_stretched", {1, 0, 5, 5, 6, 4});
  screen = Screen();
  // The rectangle covers columns 5 to 10 and rows 5 to 8, so column 11 and row 9 must stay black.
  EXPECT_EQ(Region(screen, 5, 5, 6, 4), std::vector<uint32_t>(24, kWhite));
  EXPECT_EQ(screen[5 * kSize + 11], kBlack);
  EXPECT_EQ(screen[9 * kSize + 5], kBlack);
  Call("draw_sprite_stretched", {1, 0, 50, 50, 0, 4});
  EXPECT_EQ(Screen()[50 * kSize + 50], kBlack) << "width 0 draws nothing";

  // A part of the frame at a place, no origin.
  Clear();
  Call("draw_sprite_part", {0, 0, 1, 1, 2, 2, 80, 80});
  screen = Screen();
  // The part starts at (1, 1) in a picture four pixels wide: indices 5 and 6 from row 1, then 9
  // and 10 from row 2.
  EXPECT_EQ(Region(screen, 80, 80, 2, 2), (std::vector<uint32_t>{picture[5], picture[6], picture[9], picture[10]}));
}

TEST_F(DrawBuiltinsTest, SubImagesWrapAndNegativeOnesTakeTheInstanceFrame) {
  // The frames are solid colours, so one pixel tells which frame was drawn.
  auto colourAt = [&](double subImage, CInstance* self) {
    Clear();
    Call("draw_sprite", {2, subImage, 0, 0}, self);
    return Screen()[0];
  };
  EXPECT_EQ(colourAt(0, nullptr), kRed);
  EXPECT_EQ(colourAt(7, nullptr), kGreen) << "7 of 3 frames is frame 1";
  EXPECT_EQ(colourAt(-1, nullptr), kBlue) << "without an instance the engine wraps it";
  CInstance inst(100001, -1, 0, 0);
  inst.m_imageIndex = 2.7f;
  // The image index 2.7 is cut to frame 2.
  EXPECT_EQ(colourAt(-1, &inst), kBlue);
  inst.m_imageIndex = 0.2f;
  EXPECT_EQ(colourAt(-1.5, &inst), kRed) << "-1.5 floors to -2: the instance's frame";
  // A sub-image of zero or more ignores the instance: 1.9 becomes frame 1 although image_index is
  // 0.2.
  EXPECT_EQ(colourAt(1.9, &inst), kGreen);
  // draw_sprite_pos takes the sub-image as given: -1 is the last frame.
  Clear();
  // The four corners span 4 x 4 pixels, so (2, 2) is inside. The instance's frame would have been
  // red, which tells the two rules apart.
  Call("draw_sprite_pos", {2, -1, 0, 0, 4, 0, 4, 4, 0, 4, 1}, &inst);
  EXPECT_EQ(Screen()[2 * kSize + 2], kBlue);
}

TEST_F(DrawBuiltinsTest, DrawSelfUsesTheInstance) {
  CInstance inst(100001, -1, 20, 30);
  inst.m_spriteIndex = 1;
  inst.m_x = 20;
  inst.m_y = 30;
  inst.m_imageXScale = 3;
  inst.m_imageYScale = 2;
  inst.m_imageBlend = 0x00FF00;
  inst.m_imageAlpha = 1;
  Call("draw_self", {}, &inst);
  // The instance is a local of this test, so a pointer left behind here would outlive it.
  EXPECT_EQ(g_SkeletonDrawing.instance, nullptr);
  const std::vector<uint32_t> screen = Screen();
  // The 2 x 2 white sprite scaled by 3 and 2 covers 6 x 4 pixels, and white tinted with 0x00FF00
  // comes out green.
  EXPECT_EQ(Region(screen, 20, 30, 6, 4), std::vector<uint32_t>(24, kGreen));
  EXPECT_EQ(screen[30 * kSize + 26], kBlack);
  inst.m_spriteIndex = -1;
  g_console.clear();
  Call("draw_self", {}, &inst);
  EXPECT_NE(g_console.find("Trying to draw non-existing sprite."), std::string::npos) << g_console;
}

TEST_F(DrawBuiltinsTest, MissingSpritesPagesAndKindsAreReported) {
  // Emptied first, so that the zero count below speaks for the missing sprite alone.
  GR_D3D_Flush_Batch();
  Call("draw_sprite", {99999, 0, 0, 0});
  EXPECT_NE(g_console.find("Trying to draw non-existing sprite."), std::string::npos) << g_console;
  EXPECT_EQ(g_Batch.count, 0);

  // A frame whose page is not a texture: one message per call.
  CSprite* pic = Sprite_Data(0);
  const int16_t page = pic->m_ppEntries[0]->texture;
  // Changes the loaded entry itself, so the old page is kept and put back below for the draws that
  // follow.
  pic->m_ppEntries[0]->texture = 77;
  g_console.clear();
  Call("draw_sprite", {0, 0, 10, 10});
  Call("draw_sprite_ext", {0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1});
  size_t count = 0;
  // Searching on from at + 1 counts the repeats of the message: two calls must give exactly two.
  for (size_t at = g_console.find("Error attempting to draw sprite spr_pic\n"); at != std::string::npos;
       at = g_console.find("Error attempting to draw sprite spr_pic\n", at + 1))
    ++count;
  EXPECT_EQ(count, 2u) << g_console;
  pic->m_ppEntries[0]->texture = page;

  // Bitmap-only builtins refuse vector and skeleton sprites.
  pic->m_kind = kSpriteKindVector;
  g_console.clear();
  Call("draw_sprite_general", {0, 0, 0, 0, 2, 2, 0, 0, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1});
  EXPECT_NE(g_console.find("draw_sprite_general: not supported for vector sprites"), std::string::npos) << g_console;
  pic->m_kind = kSpriteKindSkeleton;
  Call("draw_sprite_part", {0, 0, 0, 0, 2, 2, 0, 0});
  EXPECT_NE(g_console.find("draw_sprite_part: not supported for skeleton based sprites"), std::string::npos) << g_console;
  pic->m_kind = kSpriteKindBitmap;
  GR_D3D_Flush_Batch();
  EXPECT_EQ(g_Batch.count, 0);
}

TEST_F(DrawBuiltinsTest, FramesOutsideTheViewAreCulledUnlessASurfaceIsTheTarget) {
  CSprite* white = Sprite_Data(1);
  ASSERT_EQ(white->m_radius, 3);  // ceil(sqrt(8))
  GR_D3D_Flush_Batch();
  white->Draw(0, -1000, 50);
  EXPECT_EQ(g_Batch.count, 0);
  white->Draw(0, -3, 50);  // touches the view: drawn
  EXPECT_EQ(g_Batch.count, 4);
  GR_D3D_Flush_Batch();
  ASSERT_EQ(GR_D3D_Push_Render_Target(), 1);
  // The same place that was culled above is queued while a render target is pushed. The flush that
  // follows draws it before the target is popped.
  white->Draw(0, -1000, 50);
  EXPECT_EQ(g_Batch.count, 4);
  GR_D3D_Flush_Batch();
  GR_D3D_Pop_Render_Target();
  // Beside a quad already pending (the batch takes the next one straight),
  // each edge's last drawn and first culled place.
  const GR_IntRect b = GR_View_Get_World_Bounds();
  // The middle of the view serves both as a place that is surely drawn and as the other coordinate
  // for the edge cases.
  const float mx = float(b.left + b.right) / 2, my = float(b.top + b.bottom) / 2;
  const struct {
    float x, y;
    bool drawn;
  } edges[] = {{float(b.left) - 3, my, true},   {float(b.left) - 4, my, false}, {float(b.right) + 3, my, true},
               {float(b.right) + 4, my, false}, {mx, float(b.top) - 3, true},   {mx, float(b.top) - 4, false},
               {mx, float(b.bottom) + 3, true}, {mx, float(b.bottom) + 4, false}};
  for (const auto& e : edges) {
    GR_D3D_Flush_Batch();
    white->Draw(0, mx, my);
    white->Draw(0, e.x, e.y);
    // Four vertices come from the quad in the middle and four more if the second is kept. With
    // radius 3, a sprite 3 outside an edge still touches the view and one 4 outside does not.
    EXPECT_EQ(g_Batch.count, e.drawn ? 8 : 4) << e.x << ", " << e.y;
  }
  GR_D3D_Flush_Batch();
  // The transformed form culls with the radius times the larger scale.
  white->DrawExt(0, -8, 50, 3, 0.5f, 0, 0xFFFFFF, 1);
  EXPECT_EQ(g_Batch.count, 4) << "8 left of the view, inside 3 x 3";
  GR_D3D_Flush_Batch();
  white->DrawExt(0, -10, 50, 3, 0.5f, 0, 0xFFFFFF, 1);
  EXPECT_EQ(g_Batch.count, 0);
}

TEST_F(DrawBuiltinsTest, DrawStateBuiltins) {
  Call("draw_set_alpha", {0.5});
  // Alpha is held as a byte: 0.5 * 255 = 127.5 is cut to 127, so 127 / 255 reads back instead of
  // 0.5.
  EXPECT_EQ(Real("draw_get_alpha", {}), static_cast<double>(127.0f / 255.0f));
  Call("draw_set_alpha", {2});
  EXPECT_EQ(Real("draw_get_alpha", {}), 1.0);
  Call("draw_set_alpha", {-1});
  EXPECT_EQ(Real("draw_get_alpha", {}), 0.0);
  Call("draw_set_alpha", {1});

  // The colour keeps the alpha; nothing above bit 23 reads back.
  Call("draw_set_alpha", {0.2});
  Call("draw_set_colour", {static_cast<double>(0xFF0000FFu)});
  EXPECT_EQ(Real("draw_get_colour", {}), 255.0);
  // 0.2 * 255 = 51: the 0xFF in the top byte of the colour argument did not replace the alpha.
  EXPECT_EQ(GR_Get_Colour() >> 24, 51u);
  // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2, whose low 24
  // bits are 0xFFFFFE.
  Call("draw_set_color", {2.5});
  EXPECT_EQ(Real("draw_get_color", {}), 2.0);
  Call("draw_set_colour", {3.5});
  EXPECT_EQ(Real("draw_get_colour", {}), 4.0);
  Call("draw_set_colour", {-2.5});
  EXPECT_EQ(Real("draw_get_colour", {}), static_cast<double>(0xFFFFFE));

  // Flags: the colour mask wants more than 0.5, the draw event at least 0.5.
  Call("draw_set_colour_write_enable", {0.5, 1, 1, 1});
  // Red's 0.5 is not above the threshold, so bit 0 stays clear and the other three bits make 0xE.
  EXPECT_EQ(GR_RenderState_Get(RS_COLORWRITEENABLE), 0xE);
  Call("draw_set_color_write_enable", {1, 1, 1, 1});
  g_Game.drawEventsEnabled = 0;
  Call("draw_enable_drawevent", {0.5});
  EXPECT_EQ(g_Game.drawEventsEnabled, 1);

  // Unknown blend modes act as normal.
  Call("draw_set_blend_mode", {0});
  const int32_t src = GR_RenderState_Get(RS_SRCBLEND), dst = GR_RenderState_Get(RS_DESTBLEND);
  Call("draw_set_blend_mode", {1});
  // Mode 1 has to change the factors first; otherwise mode 7 could pass by doing nothing.
  EXPECT_NE(GR_RenderState_Get(RS_DESTBLEND), dst);
  Call("draw_set_blend_mode", {7});
  EXPECT_EQ(GR_RenderState_Get(RS_SRCBLEND), src);
  EXPECT_EQ(GR_RenderState_Get(RS_DESTBLEND), dst);
  Call("draw_set_blend_mode_ext", {2, 5});
  EXPECT_EQ(GR_RenderState_Get(RS_SRCBLEND), 2);
  EXPECT_EQ(GR_RenderState_Get(RS_DESTBLEND), 5);
  Call("draw_set_alpha_test", {1});
  Call("draw_set_alpha_test_ref_value", {40.5});
  EXPECT_EQ(Real("draw_get_alpha_test", {}), 1.0);
  EXPECT_EQ(Real("draw_get_alpha_test_ref_value", {}), 40.0);
  Call("draw_set_alpha_test", {0.5});
  EXPECT_EQ(Real("draw_get_alpha_test", {}), 0.0);

  // Checked builtins.
  EXPECT_EQ(Real("shader_enable_corner_id", {1}), -1.0);
  EXPECT_EQ(g_DrawState.cornerIDEnabled, 1);
  int32_t id = -1;
  ASSERT_EQ(Code_Function_Find("shader_enable_corner_id", &id), 1);
  RValue text{};
  RValue_SetString(&text, "1");
  RValue result{};
  RValue_SetReal(&result, 0);
  g_console.clear();
  // Called directly because Call passes real numbers, while this case needs a string. The refusal
  // must leave the flag at 1.
  Code_Function_Get(id)->routine(result, nullptr, nullptr, 1, &text);
  RValue_Free(&text);
  EXPECT_EQ(result.val, -1.0);
  EXPECT_NE(g_console.find("draw_enable_corner_id: Illegal argument type"), std::string::npos) << g_console;
  EXPECT_EQ(g_DrawState.cornerIDEnabled, 1);
  Call("shader_enable_corner_id", {0});
  EXPECT_EQ(g_DrawState.cornerIDEnabled, 0);

  Call("draw_set_swf_aa_level", {3});
  EXPECT_EQ(Real("draw_get_swf_aa_level", {}), 1.0);
  ASSERT_EQ(Code_Function_Find("draw_get_swf_aa_level", &id), 1);
  RValue one{};
  RValue_SetReal(&one, 1);
  // Reset to 0 so that a level written in spite of the extra argument would show, since the stored
  // level is 1.
  RValue_SetReal(&result, 0);
  g_console.clear();
  Code_Function_Get(id)->routine(result, nullptr, nullptr, 1, &one);
  EXPECT_EQ(result.val, 0.0);
  EXPECT_NE(g_console.find("Illegal argument count"), std::string::npos);
  Call("draw_enable_swf_aa", {0.5});
  EXPECT_EQ(g_DrawState.swfAntiAlias, 1);
}

TEST_F(DrawBuiltinsTest, BitmapFramesDrawThroughTheirOwnTextures) {
  const std::vector<uint32_t> picture = Picture4x3();
  // A sprite read back from its page holds the page's pixels as a bitmap.
  CSprite* pic = Sprite_Data(0);
  CSprite copy;
  copy.m_numFrames = 1;
  // The one-slot array belongs to the copy, but the entry in it is shared with the loaded sprite.
  copy.m_ppEntries = static_cast<TPageEntry**>(MemoryManager::Alloc(sizeof(TPageEntry*), __FILE__, __LINE__, MemoryFill::Zero));
  copy.m_ppEntries[0] = pic->m_ppEntries[0];
  ASSERT_EQ(copy.MakeBitmapsFromTexturePages(), 1);
  ASSERT_EQ(copy.m_bitmapCount, 1);
  TBitmap* image = copy.m_ppBitmaps[0]->ToTBitmap();

  const int32_t index = Sprite_CreateFromSurface();
  CSprite* made = Sprite_Data(index);
  // Sprites 0 to 2 came from the pack, so the new one has index 3, which ends its default name.
  EXPECT_STREQ(made->m_pName, "__newsprite3");
  made->CreateFromBitmap(image, true, false, false, true, 0, 0, true);
  // The bitmap from ToTBitmap is the test's to delete, and the sprite still draws afterwards.
  delete image;
  EXPECT_NE(g_console.find("Init Texture\nInit local TPE\nCompute Bounding Box\nCreate Mask\n"), std::string::npos);
  ASSERT_TRUE(made->m_localEntries);
  // Local entries hand out texture ids, not entries.
  EXPECT_EQ(made->GetTexture(0), made->m_pTextureIDs[0]);
  EXPECT_TRUE(GR_Texture_Exists(static_cast<int>(made->GetTexture(0))));
  // The packed sprite returns a handle at or above kTPageHandleBase, where the made sprite gave a
  // plain texture id.
  EXPECT_GE(pic->GetTexture(0), kTPageHandleBase);
  Call("draw_sprite", {static_cast<double>(index), 0, 40, 40});
  EXPECT_EQ(Region(Screen(), 40, 40, 4, 3), picture);
}

TEST(DrawStateTest, VertexAlphaFromAFraction) {
  // The fraction is clamped to 0..1 and replaces whatever alpha the colour had; 0.5 gives 127, or
  // 0x7F.
  EXPECT_EQ(Colour_WithAlpha(0x123456, 1.2f), 0xFF123456u);
  EXPECT_EQ(Colour_WithAlpha(0xFF123456, -0.1f), 0x00123456u);
  EXPECT_EQ(Colour_WithAlpha(0x123456, 0.5f), 0x7F123456u);
  EXPECT_EQ(GR_Alpha_To_Byte(0.5f), 127u);
  // Red keeps its low byte, 0xFF of 0x1FF, so the excess does not spill into green; blue ends up
  // highest.
  EXPECT_EQ(GR_Make_Colour(0x1FF, 2, 3), 0x0302FFu);
}
