// The runner's own compiled shader files: the built-in pairs that every batch
// without a game shader draws with. On this device a shader's bytecode is
// GLSL ES 3.00 text. The constant buffers are those the device layer fills:
// matrices (vertex slot 0), lighting and fog switches (vertex slot 1), lights
// (vertex slot 2) and the pixel constants (pixel slot 0); the batch's texture
// is sampled at slot 0. A pixel shader's text holds the alpha test and the
// fog only where TQ_ALPHA_TEST and TQ_FOG are defined, and leaves out the
// vertex colour where TQ_WHITE is: the batcher makes one variant per
// combination and draws each batch with the one its states and colours need,
// so the common draw runs neither test nor fog, and a batch of opaque white
// vertices does not multiply by them.
#include <cstring>

#include "Files/Graphics_API/Graphics_Batch.h"

namespace {

// Must open each vertex shader, since the #version line has to come first in GLSL text. The
// row_major layout and the order p * matrix belong together: points are row vectors and a
// translation sits in the fourth row, so changing only one of the two transposes every transform.
// FogAmount measures depth in view space; with a start of 100 and a scale of 0.01, a depth of 150
// gives 0.5, and anything from 200 on gives 1. With vertex fog off it returns 0, so v_Fog always
// has a value.
#define TQ_VERTEX_HEAD                                                                                   \
  "#version 300 es\n"                                                                                    \
  "layout(std140, row_major, binding = 0) uniform tq_MatrixBuffer {\n"                                   \
  "    mat4 tq_World;\n"                                                                                 \
  "    mat4 tq_WorldView;\n"                                                                             \
  "    mat4 tq_WorldViewProjection;\n"                                                                   \
  "};\n"                                                                                                 \
  "layout(std140, binding = 1) uniform tq_LightingBuffer {\n"                                            \
  "    int tq_LightingOn;\n"                                                                             \
  "    int tq_VertexFogOn;\n"                                                                            \
  "    float tq_FogStart;\n"                                                                             \
  "    float tq_FogScale;\n"                                                                             \
  "};\n"                                                                                                 \
  "out vec4 v_Colour;\n"                                                                                 \
  "out float v_Fog;\n"                                                                                   \
  "float FogAmount(vec4 p) {\n"                                                                          \
  "    if (tq_VertexFogOn == 0) return 0.0;\n"                                                           \
  "    return clamp(((p * tq_WorldView).z - tq_FogStart) * tq_FogScale, 0.0, 1.0);\n"                     \
  "}\n"

// Fragment shaders have no default float precision in GLSL ES 3.00, hence the precision line.
// Under std140 the six scalars sit at bytes 0, 4, 8, 12, 16 and 20; the two switches are not read
// here but hold their places, and dropping tq_PixelFogOn would move tq_FogRed from byte 4 to 0.
// The #ifdef lines are inside the string, so the GLSL compiler evaluates them, and a define has to
// stand after #version and before them. Finish tests alpha first, discarding a value equal to the
// reference, and then fogs only the colour, leaving alpha for blending.
#define TQ_PIXEL_HEAD                                                                                    \
  "#version 300 es\n"                                                                                    \
  "precision highp float;\n"                                                                             \
  "layout(std140, binding = 0) uniform tq_PixelBuffer {\n"                                               \
  "    int tq_PixelFogOn;\n"                                                                             \
  "    float tq_FogRed;\n"                                                                               \
  "    float tq_FogGreen;\n"                                                                             \
  "    float tq_FogBlue;\n"                                                                              \
  "    int tq_AlphaTestOn;\n"                                                                            \
  "    float tq_AlphaRef;\n"                                                                             \
  "};\n"                                                                                                 \
  "in vec4 v_Colour;\n"                                                                                  \
  "in float v_Fog;\n"                                                                                    \
  "out vec4 o_Colour;\n"                                                                                 \
  "#ifdef TQ_WHITE\n"                                                                                    \
  "#define TQ_TINT(c) (c)\n"                                                                             \
  "#else\n"                                                                                              \
  "#define TQ_TINT(c) (v_Colour * (c))\n"                                                                \
  "#endif\n"                                                                                             \
  "vec4 Finish(vec4 c) {\n"                                                                              \
  "#ifdef TQ_ALPHA_TEST\n"                                                                               \
  "    if (c.a <= tq_AlphaRef) discard;\n"                                                               \
  "#endif\n"                                                                                             \
  "#ifdef TQ_FOG\n"                                                                                      \
  "    c.rgb = mix(c.rgb, vec3(tq_FogRed, tq_FogGreen, tq_FogBlue), v_Fog);\n"                           \
  "#endif\n"                                                                                             \
  "    return c;\n"                                                                                      \
  "}\n"

// Position and colour.
const char kSVS_Vertex[] = TQ_VERTEX_HEAD
    "in vec3 POSITION0;\n"
    "in vec4 COLOR0;\n"
    "void main() {\n"
    "    vec4 p = vec4(POSITION0, 1.0);\n"
    "    gl_Position = p * tq_WorldViewProjection;\n"
    "    v_Colour = COLOR0;\n"
    "    v_Fog = FogAmount(p);\n"
    "}\n";
// With no texture, a white texel stands in for the sample, so the tint gives the vertex colour
// itself, or plain white under TQ_WHITE. It declares no v_UV because its vertex shader writes
// none, and reading an input the vertex stage doesn't declare fails at link time.
const char kSVS_Pixel[] = TQ_PIXEL_HEAD
    "void main() {\n"
    "    o_Colour = Finish(TQ_TINT(vec4(1.0)));\n"
    "}\n";

// Texture coordinates, colour and position.
const char kSV_Vertex[] = TQ_VERTEX_HEAD
    "in vec3 POSITION0;\n"
    "in vec4 COLOR0;\n"
    "in vec2 TEXCOORD0;\n"
    "out vec2 v_UV;\n"
    "void main() {\n"
    "    vec4 p = vec4(POSITION0, 1.0);\n"
    "    gl_Position = p * tq_WorldViewProjection;\n"
    "    v_Colour = COLOR0;\n"
    "    v_UV = TEXCOORD0;\n"
    "    v_Fog = FogAmount(p);\n"
    "}\n";
// Serves three vertex shaders, so each of them must write v_UV, v_Colour and v_Fog with these
// types. The tint covers alpha as well: a texel alpha of 0.5 under a vertex alpha of 0.5 reaches
// the alpha test as 0.25. Lighting needs nothing here because the lit vertex shader already folds
// it into v_Colour; for the same reason TQ_WHITE, which skips v_Colour, would drop the light along
// with the colour.
const char kSV_Pixel[] = TQ_PIXEL_HEAD
    "layout(binding = 0) uniform sampler2D tq_BaseTexture;\n"
    "in vec2 v_UV;\n"
    "void main() {\n"
    "    o_Colour = Finish(TQ_TINT(texture(tq_BaseTexture, v_UV)));\n"
    "}\n";

// Position, normal, colour and texture coordinates, unlit.
const char kSVN_Vertex[] = TQ_VERTEX_HEAD
    "in vec3 POSITION0;\n"
    "in vec3 NORMAL0;\n"
    "in vec4 COLOR0;\n"
    "in vec2 TEXCOORD0;\n"
    "out vec2 v_UV;\n"
    "void main() {\n"
    "    vec4 p = vec4(POSITION0, 1.0);\n"
    "    gl_Position = p * tq_WorldViewProjection;\n"
    "    v_Colour = COLOR0;\n"
    "    v_UV = TEXCOORD0;\n"
    "    v_Fog = FogAmount(p);\n"
    "}\n";

// The same, lit by the ambient colour, eight directional and eight point
// lights in world space. Disabled lights have no colour.
const char kSVN_Lit_Vertex[] = TQ_VERTEX_HEAD
    "layout(std140, binding = 2) uniform tq_LightsBuffer {\n"
    "    vec4 tq_Ambient;\n"
    "    vec4 tq_Directional[16];\n"
    "    vec4 tq_Point[16];\n"
    "};\n"
    "in vec3 POSITION0;\n"
    "in vec3 NORMAL0;\n"
    "in vec4 COLOR0;\n"
    "in vec2 TEXCOORD0;\n"
    "out vec2 v_UV;\n"
    "void main() {\n"
    "    vec4 p = vec4(POSITION0, 1.0);\n"
    "    gl_Position = p * tq_WorldViewProjection;\n"
    "    v_UV = TEXCOORD0;\n"
    "    v_Fog = FogAmount(p);\n"
    "    if (tq_LightingOn == 0) { v_Colour = COLOR0; return; }\n"
    "    vec3 n = (vec4(NORMAL0, 0.0) * tq_World).xyz;\n"
    "    float len = length(n);\n"
    "    n = len > 0.0 ? n / len : n;\n"
    "    vec3 wp = (p * tq_World).xyz;\n"
    "    vec4 light = tq_Ambient;\n"
    "    for (int i = 0; i < 8; ++i) {\n"
    "        vec3 d = tq_Directional[2 * i].xyz;\n"
    "        float dl = length(d);\n"
    "        if (dl > 0.0) light += max(dot(n, -d / dl), 0.0) * tq_Directional[2 * i + 1];\n"
    "        vec3 l = tq_Point[2 * i].xyz - wp;\n"
    "        float dist = length(l);\n"
    "        float range = tq_Point[2 * i].w;\n"
    "        if (range > 0.0 && dist < range && dist > 0.0) {\n"
    "            light += max(dot(n, l / dist), 0.0) * (1.0 - dist / range) * tq_Point[2 * i + 1];\n"
    "        }\n"
    "    }\n"
    "    v_Colour = vec4(COLOR0.rgb * clamp(light.rgb, 0.0, 1.0), COLOR0.a);\n"
    "}\n";

// Both pointers refer to string literals, so an entry owns nothing and stays valid for the whole
// run.
struct ShaderFile {
  // The full name including its extension, as the lookup compares it.
  const char* name;
  // Ends at its first zero byte, since the lookup measures it with strlen.
  const char* text;
};

// Each row is a vertex shader with the pixel shader it links to. The inputs of the SVS, SV and SVN
// rows match the fields of VertexPC, VertexTCP and VertexPNCT in turn. The last three rows share
// one pixel text, so looking up any of their pixel names gives the same pointer, and an address
// doesn't tell which name was asked for. To add a shader, add its name here; the lookup picks it
// up without other changes.
const ShaderFile kFiles[] = {
    {"SVS_VertexShader.cso", kSVS_Vertex},     {"SVS_PixelShader.cso", kSVS_Pixel},
    {"SV_VertexShader.cso", kSV_Vertex},       {"SV_PixelShader.cso", kSV_Pixel},
    {"SVN_VertexShader.cso", kSVN_Vertex},     {"SVN_PixelShader.cso", kSV_Pixel},
    {"SVN_Lit_VertexShader.cso", kSVN_Lit_Vertex}, {"SVN_Lit_PixelShader.cso", kSV_Pixel},
};

}  // namespace

// Neither argument may be null: the name goes straight to strcmp, and the size is written on a
// miss as well as on a hit. The size counts bytes of text without the closing zero.
const uint8_t* GR_D3D_Find_Shader_File(const char* name, uint32_t* size) {
  // A plain scan in table order, so if a name stood twice the first entry would win.
  for (const ShaderFile& f : kFiles) {
    // Case counts and no folder is stripped: "SV_PixelShader.cso" is found, "sv_pixelshader.cso"
    // is not.
    if (std::strcmp(f.name, name) == 0) {
      *size = static_cast<uint32_t>(std::strlen(f.text));
      // Hands out the literal itself under the byte type used for bytecode; nothing is copied, so
      // the caller must neither free it nor write to it.
      return reinterpret_cast<const uint8_t*>(f.text);
    }
  }
  *size = 0;
  // A miss gives null together with a size of 0, so a caller may test either one.
  return nullptr;
}
