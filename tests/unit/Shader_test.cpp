// Game shaders: the blobs the packer makes from shader texts (std140 layout of
// uniform blocks, samplers, vertex inputs), the SHDR chunk read back into the
// shader table, and the replay of the SHDR fuzzing corpus (fuzz/corpus/Shader)
// under the sanitizers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CorpusReplay_fixture.h"
#include "../../fuzz/Shader_driver.h"
#include "../../tools/pack/Pack_SHDR.h"
#include "Files/Graphics_API/ShadersM.h"

namespace {

// Copies the four bytes instead of casting the pointer, so `at` needs no alignment. The value is
// read in the host's byte order and without a bounds check: at + 4 must lie within the blob.
uint32_t Word(const std::vector<uint8_t>& b, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
// Reads up to the first zero byte, so `at` must be the offset of a terminated string. The tests
// take that offset from the first word of a record.
std::string Text(const std::vector<uint8_t>& b, uint32_t at) { return reinterpret_cast<const char*>(b.data() + at); }

// A file that can't be opened gives an empty vector and no error, so the caller has to check the
// size before reading from it.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char kPixel[] =
    "#version 300 es\n"
    "precision highp float;\n"
    "// layout(binding = 9) uniform Commented { float x; };\n"
    "layout(std140, binding = 3) uniform Values {\n"
    "    float a;\n"
    "    vec3 b;\n"
    "    vec2 c;\n"
    "    highp mat4 d;\n"
    "    float e[3];\n"
    "    vec4 f, g;\n"
    "};\n"
    "layout(binding = 1) uniform sampler2D s_tex;\n"
    "out vec4 o;\n"
    "void main() { o = texture(s_tex, vec2(a)) + f; }\n";

}  // namespace

// The header holds counts first and offsets after them: the offset of a table stands 24 bytes
// behind its count. Members, for example, are counted at 8 and their records start at the offset
// stored at 32.
TEST(ShaderBlob, MembersTakeTheirStd140OffsetsAndSizes) {
  const std::vector<uint8_t> blob = PackShader_Blob(kPixel, false);
  ASSERT_EQ(Word(blob, 4), 1u);  // one block: the commented one is not read
  ASSERT_EQ(Word(blob, 8), 7u);
  ASSERT_EQ(Word(blob, 12), 1u);
  EXPECT_EQ(Word(blob, 20), 0u);  // no inputs read in a pixel stage
  const uint32_t a = Word(blob, 28), b = Word(blob, 32), c = Word(blob, 36);
  EXPECT_EQ(Text(blob, Word(blob, a)), "Values");
  EXPECT_EQ(Word(blob, a + 4), 3u);
  // The last member, g, starts at 176 and takes 16 bytes, so the block ends at 192.
  EXPECT_EQ(Word(blob, a + 16), 192u);
  struct Want {
    const char* name;
    uint32_t offset, size, kind, columns, rows, elements;
  };
  // b is aligned to 16, so it skips 4 to 15 and ends at 28; c needs a multiple of 8 and goes to
  // 32. d moves from 40 up to 48 and ends at 112. Array elements are 16 bytes apart, so e takes 3
  // * 16 = 48 bytes, not 12. An element count of 0 marks a member that is no array.
  const Want want[] = {{"a", 0, 4, 0, 1, 1, 0},      {"b", 16, 12, 1, 3, 1, 0},  {"c", 32, 8, 1, 2, 1, 0},
                       {"d", 48, 64, 5, 4, 4, 0},    {"e", 112, 48, 0, 1, 1, 3}, {"f", 160, 16, 1, 4, 1, 0},
                       {"g", 176, 16, 1, 4, 1, 0}};
  for (uint32_t i = 0; i < 7; ++i) {
    const uint32_t r = b + i * 32;
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(Text(blob, Word(blob, r)), want[i].name);
    EXPECT_EQ(Word(blob, r + 4), 0u);
    const uint32_t got[6] = {Word(blob, r + 8), Word(blob, r + 12), Word(blob, r + 16), Word(blob, r + 20), Word(blob, r + 24), Word(blob, r + 28)};
    const uint32_t expected[6] = {want[i].offset, want[i].size, want[i].kind, want[i].columns, want[i].rows, want[i].elements};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], expected[k]) << k;
  }
  EXPECT_EQ(Text(blob, Word(blob, c)), "s_tex");
  EXPECT_EQ(Word(blob, c + 4), 1u);
  // The shader text is compared by its stored length, and it is kept whole, the commented block
  // included.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.data() + Word(blob, 48)), Word(blob, 24)), kPixel);
}

// Trailing digits become the index and the rest the name in capitals: TEXCOORD1 gives TEXCOORD and
// 1, while color has no digits and gets 0. The output uv is not counted.
TEST(ShaderBlob, VertexInputsAreNamedBySemanticAndIndex) {
  const std::vector<uint8_t> blob = PackShader_Blob(
      "#version 300 es\nin vec3 POSITION0;\nin vec4 color;\nin vec2 TEXCOORD1;\nout vec2 uv;\nvoid main() { uv = TEXCOORD1; }\n", true);
  ASSERT_EQ(Word(blob, 20), 3u);
  const uint32_t e = Word(blob, 44);
  const std::pair<const char*, uint32_t> want[] = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 1}};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Text(blob, Word(blob, e + i * 20)), want[i].first);
    EXPECT_EQ(Word(blob, e + i * 20 + 4), want[i].second);
  }
}

TEST(ShaderChunk, EntriesBecomeRecordsAndOnesWithoutBlobsAreInvalid) {
  // The packed game of tests/games/shader_uniforms: a shader, one without
  // blobs, and a third of kind 4.
  const std::vector<uint8_t> seed = ReadFile(std::filesystem::path(TESS_SOURCE_DIR) / "fuzz/corpus/Shader/packed");
  ASSERT_GT(seed.size(), 4u);
  // The seed starts with a four-byte offset of the chunk's body, counted from the start of the
  // image that follows it.
  uint32_t body;
  std::memcpy(&body, seed.data(), 4);
  std::vector<uint8_t> image(seed.begin() + 4, seed.end());
  GameFile_SetFrame(image.data(), uint32_t(image.size()));
  // The length given is all that is left of the image after the body's start, not just the chunk's
  // own size.
  Shader_LoadChunk(image.data() + body, uint32_t(image.size()) - body, image.data());
  ASSERT_EQ(g_ShaderTable.count, 3);
  const ShaderRecord* flat = Shader_Get(0);
  EXPECT_STREQ(flat->name, "sh_flat");
  EXPECT_EQ(flat->errorText, nullptr);
  EXPECT_GE(flat->program, 0);
  EXPECT_EQ(GR_Shader_Find_Uniform(flat, "u_colour"), 1);
  EXPECT_EQ(GR_Shader_Find_Uniform(flat, "tq_Matrices"), flat->uMatrices);
  EXPECT_EQ(GR_Shader_Find_Sampler(flat, "s_spare"), 2);
  const ShaderRecord* elsewhere = Shader_Get(1);
  EXPECT_STREQ(elsewhere->errorText, "Invalid shader");
  EXPECT_EQ(elsewhere->program, -1);
  EXPECT_EQ(Shader_Get(2)->kind, 4);
  EXPECT_EQ(Shader_Get(3), nullptr);
  // The table is freed and the frame cleared while `image` still exists, since both were set up
  // from its memory.
  Shader_Free_All();
  GameFile_SetFrame(nullptr, 0);
  EXPECT_EQ(g_ShaderTable.count, 0);
}

TEST(ShaderCorpus, EveryInputLoadsWithoutReadingOutsideIt) {
  const std::filesystem::path dir = std::filesystem::path(TESS_SOURCE_DIR) / "fuzz" / "corpus" / "Shader";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  const int inputs = corpus_replay::ForEachInput("Shader", [](const uint8_t* data, size_t size) {
    ShaderFuzz_Run(data, size);
    // Each input must leave the table empty, so that no shader of one input is still there for the
    // next.
    EXPECT_EQ(g_ShaderTable.count, 0);
  });
  // Without a lower bound, a replay that found no inputs would pass.
  EXPECT_GE(inputs, 5);
}
