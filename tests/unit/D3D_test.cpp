// 3D drawing without a device: the recorder's list conversions and
// recolouring, 3D primitive lists continuing at their limits, solids'
// tessellation, the model file, matrix_build and the frustum, and the replay
// of the model-file fuzzing corpus (fuzz/corpus/Model) under the sanitizers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CorpusReplay_fixture.h"
#include "../../fuzz/Model_driver.h"
#include "Files/Function/Function_D3D.h"
#include "Files/Graphics/Graphics_D3DPrimitive.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Recorder.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Memory/MemoryManager.h"

namespace {

VertexPNCT V(float x) { return VertexPNCT{x, 0, 0, 0, 0, 0, 0, 0, 0}; }

std::vector<float> Xs(const GraphicsRecorder::List& list) {
  std::vector<float> xs;
  for (int32_t i = 0; i < list.count; ++i) xs.push_back(list.vertices[i].x);
  return xs;
}

// Captures what 3D lists submit while it lives.
struct Capture {
  GraphicsRecorder recorder;
  Capture() { g_pActiveRecorder = &recorder; }
  ~Capture() {
    g_pActiveRecorder = nullptr;
    recorder.Free();
  }
};

void Parse(C3DModel& m, const std::string& text) {
  EXPECT_TRUE(m.Parse(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())));
}

}  // namespace

TEST(Recorder, StripsFansAndListsBecomeTrianglesAndLines) {
  const VertexPNCT v[6] = {V(0), V(1), V(2), V(3), V(4), V(5)};
  struct Case {
    int kind;
    int count;
    std::vector<float> triangles, lines, points;
  };
  const Case cases[] = {
      {PRIM_TRIANGLESTRIP, 5, {0, 1, 2, 3, 2, 1, 2, 3, 4}, {}, {}},
      {PRIM_TRIANGLEFAN, 4, {0, 1, 2, 0, 2, 3}, {}, {}},
      {PRIM_LINESTRIP, 3, {}, {0, 1, 1, 2}, {}},
      {PRIM_LINESTRIP, 1, {}, {}, {}},
      {PRIM_TRIANGLESTRIP, 2, {}, {}, {}},
      {PRIM_TRIANGLELIST, 5, {0, 1, 2}, {}, {}},  // a remainder is dropped
      {PRIM_LINELIST, 5, {}, {0, 1, 2, 3}, {}},
      {PRIM_POINTLIST, 2, {}, {}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " count " << c.count);
    GraphicsRecorder r;
    r.Add(c.kind, c.count, v);
    EXPECT_EQ(Xs(r.triangles), c.triangles);
    EXPECT_EQ(Xs(r.lines), c.lines);
    EXPECT_EQ(Xs(r.points), c.points);
    r.Free();
  }
}

TEST(Recorder, ReservingDoublesFromTheFirstRequest) {
  GraphicsRecorder::List list;
  GraphicsRecorder::Reserve(list, 3);
  EXPECT_EQ(list.capacity, 3);
  GraphicsRecorder::Reserve(list, 4);
  EXPECT_EQ(list.capacity, 12);
  EXPECT_EQ(list.count, 7);
  MemoryManager::Free(list.vertices);
}

TEST(Recorder, RecolouringChangesOnlyTheVerticesFollowingTheDrawingColour) {
  GraphicsRecorder r;
  VertexPNCT v[3] = {V(0), V(1), V(2)};
  v[0].colour = v[1].colour = 0xFF0000FEu;  // red, following the colour
  v[2].colour = 0xFFFF0001u;                // its own blue
  r.colourKey = 0xFF0000FEu;
  r.Add(PRIM_TRIANGLELIST, 3, v);
  r.SetColour(0xFF00FF00u);
  EXPECT_EQ(r.triangles.vertices[0].colour, 0xFF00FF00u);
  EXPECT_EQ(r.triangles.vertices[1].colour, 0xFF00FF00u);
  EXPECT_EQ(r.triangles.vertices[2].colour, 0xFFFF0001u);
  EXPECT_EQ(r.colourKey, 0xFF00FF00);
  r.Free();
}

TEST(D3DPrimitive, ListsContinueAtTheirLimits) {
  {
    // 1,000 list vertices go as 999 and then 1, which makes no triangle.
    Capture capture;
    GR_D3D_Primitive_Begin(PRIM_TRIANGLELIST, -1);
    for (int i = 0; i < 1000; ++i) GR_D3D_Vertex_Colour(float(i), 0, 0, 0, 1);
    EXPECT_EQ(capture.recorder.triangles.count, 999);
    EXPECT_EQ(GR_D3D_Primitive_Count(), 1);
    GR_D3D_Primitive_End();
    EXPECT_EQ(capture.recorder.triangles.count, 999);
  }
  {
    // A fan keeps its centre: 1,500 vertices make 1,498 triangles.
    Capture capture;
    GR_D3D_Primitive_Begin(PRIM_TRIANGLEFAN, -1);
    for (int i = 0; i < 1500; ++i) GR_D3D_Vertex(float(i), 0, 0);
    GR_D3D_Primitive_End();
    const GraphicsRecorder::List& t = capture.recorder.triangles;
    ASSERT_EQ(t.count, 1498 * 3);
    for (int32_t i = 0; i < t.count; i += 3) ASSERT_EQ(t.vertices[i].x, 0.0f) << i;
    EXPECT_EQ(t.vertices[t.count - 1].x, 1499.0f);
  }
  {
    // A strip of 2,500 gives the triangles of one long strip, winding kept.
    Capture capture;
    GR_D3D_Primitive_Begin(PRIM_TRIANGLESTRIP, -1);
    for (int i = 0; i < 2500; ++i) GR_D3D_Vertex(float(i), 0, 0);
    GR_D3D_Primitive_End();
    GraphicsRecorder whole;
    std::vector<VertexPNCT> all;
    for (int i = 0; i < 2500; ++i) all.push_back(V(float(i)));
    whole.Add(PRIM_TRIANGLESTRIP, 2500, all.data());
    EXPECT_EQ(Xs(capture.recorder.triangles), Xs(whole.triangles));
    whole.Free();
  }
}

TEST(D3DPrimitive, ColourWordsMarkTheirSource) {
  EXPECT_EQ(GR_D3D_Own_Colour(0, 1.0f), 0xFF000001u);
  EXPECT_EQ(GR_D3D_Own_Colour(0x123456, 2.0f), 0xFF123457u);
  EXPECT_EQ(GR_D3D_Own_Colour(0x10, -1.0f), 0x00000011u);
  // A drawing colour whose red byte is odd: the vertices that follow it keep
  // the word with bit 0 cleared, a vertex given the same colour keeps bit 0
  // set, and only the first kind takes a later drawing colour.
  GR_Set_Colour(0x123457);
  GR_Set_Alpha(0.5f);
  EXPECT_EQ(GR_D3D_Draw_Colour(), 0x7F123456u);
  {
    Capture capture;
    GR_D3D_Primitive_Begin(PRIM_POINTLIST, -1);
    GR_D3D_Vertex(0, 0, 0);
    GR_D3D_Vertex_Colour(1, 0, 0, 0x123457, 0.5f);
    GR_D3D_Vertex_Normal(2, 0, 0, 0, 0, 1);
    GR_D3D_Primitive_End();
    const GraphicsRecorder::List& p = capture.recorder.points;
    ASSERT_EQ(p.count, 3);
    EXPECT_EQ(p.vertices[0].colour, 0x7F123456u);
    EXPECT_EQ(p.vertices[1].colour, 0x7F123457u);
    EXPECT_EQ(p.vertices[2].colour, 0x7F123456u);
    capture.recorder.colourKey = 0x7F123456;
    capture.recorder.SetColour(0xFF00FF01u);
    EXPECT_EQ(p.vertices[0].colour, 0xFF00FF00u);
    EXPECT_EQ(p.vertices[1].colour, 0x7F123457u);
    EXPECT_EQ(p.vertices[2].colour, 0xFF00FF00u);
  }
  GR_Set_Alpha(1.0f);
  GR_Set_Colour(0);
}

TEST(D3DSolids, StepsAreClampedTo3Through128) {
  const std::pair<int, int> cases[] = {{2, 36}, {500, 64 * 256 * 3}, {24, 12 * 48 * 3}};
  for (const auto& [steps, vertices] : cases) {
    Capture capture;
    GR_D3D_Draw_Ellipsoid(-1, 0, 0, 0, 10, 10, 10, 1, 1, steps);
    EXPECT_EQ(capture.recorder.triangles.count, vertices) << steps;
  }
  Capture capture;
  GR_D3D_Draw_Block(-1, 0, 0, 0, 1, 1, 1, 1, 1);
  EXPECT_EQ(capture.recorder.triangles.count, 36);
  GR_D3D_Draw_Wall(-1, 5, 5, 0, 5, 5, 10, 1, 1);  // of length 0: nothing
  EXPECT_EQ(capture.recorder.triangles.count, 36);
}

TEST(Model, FileTextRoundTrips) {
  C3DModel m;
  const uint32_t cylinder[10] = {0, 0, 0, 0x42A00000u, 0x42A00000u, 0x41200000u, 0x3F800000u, 0x3F800000u, 1, 11};
  m.AddCommand(11, cylinder);
  const std::string text = m.Text();
  EXPECT_EQ(text, "100\r\n1\r\n11     0.0000     0.0000     0.0000    80.0000    80.0000    10.0000     1.0000     1.0000"
                  "     1.0000    11.0000\r\n");
  C3DModel back;
  Parse(back, text);
  ASSERT_EQ(back.count, 1);
  EXPECT_EQ(std::memcmp(back.commands[0]->value, cylinder, sizeof cylinder), 0);
  m.Clear();
  back.Clear();
}

TEST(Model, DamagedFilesAreReadWithBounds) {
  C3DModel refused;
  const std::string blank = "100 \r\n1\r\n2 1 2 3\r\n";
  EXPECT_FALSE(refused.Parse(reinterpret_cast<const uint8_t*>(blank.data()), uint32_t(blank.size())));
  // A count past the lines, a short line (missing values read 0), empty lines
  // and a last line without its end.
  C3DModel m;
  Parse(m, "100\n1000000\n\n3 1 2\r\r\n0 4.5");
  ASSERT_EQ(m.count, 2);
  EXPECT_EQ(m.commands[0]->kind, 3);
  const float two = 2.0f;
  EXPECT_EQ(std::memcmp(&m.commands[0]->value[1], &two, 4), 0);
  EXPECT_EQ(m.commands[0]->value[3], 0u);
  EXPECT_EQ(m.commands[1]->kind, 0);
  m.Clear();
}

TEST(Model, CommandArrayGrowsFrom32ToDouble) {
  C3DModel m;
  const uint32_t none[10] = {};
  for (int i = 0; i < 33; ++i) m.AddCommand(1, none);
  EXPECT_EQ(m.capacity, 64);
  m.Clear();
}

TEST(D3DMatrix, BuildAndFrustum) {
  float m[16];
  Matrix_BuildTransform(m, 0, 0, 0, 0, 0, 0, 1, 1, 1);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], (i % 5) == 0 ? 1.0f : 0.0f) << i;
  Matrix_BuildTransform(m, 0, 0, 0, 0, 0, 90, 1, 1, 1);
  const float rows[8] = {0, -1, 0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(m[i], rows[i], 1e-6) << i;
  // Before any build every plane gives 0 + r.
  EXPECT_EQ(Frustum_TestSphere(0, 0, 0, 1), 1);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Frustum_BuildPlanes(identity);
  EXPECT_EQ(Frustum_TestSphere(0, 0, 0.5f, 0.1f), 1);
  EXPECT_EQ(Frustum_TestSphere(3, 0, 0.5f, 1), 0);
  EXPECT_EQ(Frustum_TestSphere(3, 0, 0.5f, 2.5f), 1);
  EXPECT_EQ(Frustum_TestSphere(0, 0, -1, 0.5f), 0);  // behind the near plane
}

TEST(ModelCorpus, EveryInputReadsAndWritesBackTheSameCommands) {
  const std::filesystem::path dir = std::filesystem::path(TESS_SOURCE_DIR) / "fuzz" / "corpus" / "Model";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  EXPECT_GE(corpus_replay::ForEachInput("Model", ModelFuzz_Run), 5);
}
