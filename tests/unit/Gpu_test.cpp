// The device layer on Mesa's software rasteriser through EGL: targets, clears,
// read-back, drawing with input layouts, constant buffers, textures and
// samplers, state objects, and the Direct3D orientation of rows and depth.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/gpu/Gpu.h"

using namespace gpu;

namespace {

// Shared by all tests and emptied in SetUp. It is printed when a device or shader cannot be
// created, and BadShaderTextsFail searches it.
std::string g_messages;
void CollectMessage(const char* text) {
  g_messages += text;
  g_messages += "\n";
}

// Each input is named by its semantic and index, so POSITION0 pairs with {"POSITION", 0} in the
// input layout. The position is scaled by zw and then moved by xy.
const char kVS[] =
    "#version 300 es\n"
    "layout(std140, binding = 0) uniform Transform { vec4 offsetScale; };\n"
    "in vec3 POSITION0;\n"
    "in vec4 COLOR0;\n"
    "in vec2 TEXCOORD0;\n"
    "out vec4 v_colour;\n"
    "out vec2 v_uv;\n"
    "void main() {\n"
    "  v_colour = COLOR0; v_uv = TEXCOORD0;\n"
    "  gl_Position = vec4(POSITION0.xy * offsetScale.zw + offsetScale.xy, POSITION0.z, 1.0);\n"
    "}\n";
// The Tint block uses binding 0, as Transform does in the vertex shader; the two stages number
// their constant buffers separately. The output is a product, so a white vertex, tint or texture
// leaves the other factors unchanged.
const char kPS[] =
    "#version 300 es\n"
    "precision mediump float;\n"
    "layout(std140, binding = 0) uniform Tint { vec4 tint; };\n"
    "layout(binding = 0) uniform sampler2D tex;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 fragColour;\n"
    "void main() { fragColour = v_colour * tint * texture(tex, v_uv); }\n";

// The layout in Pipeline repeats these offsets by hand: position at 0, colour at 12 and texture
// coordinates at 16, 24 bytes in all. A change here has to be made there too.
struct Vertex {
  float x, y, z;
  uint32_t colour;  // red in the low byte
  float u, v;
};

// Gives each test its own device and context, and helpers that create objects and hand their
// release to the fixture. The usual order is a target, a clear, Pipeline and a draw, followed by a
// read-back. Pipeline binds a full set of states, so a test that needs a different one binds it
// afterwards.
class GpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GoogleTest still runs TearDown after a skip, which is why the context and device are checked
    // for null there.
    if (!HasDisplay()) GTEST_SKIP() << "no EGL display on this machine";
    // The sink is set before the device is created so that a failure there already has messages to
    // show.
    SetMessageSink(CollectMessage);
    g_messages.clear();
    ASSERT_EQ(CreateDevice(&device, &context), S_OK) << g_messages;
  }
  void TearDown() override {
    // Objects are released before the context and the device they were made from.
    for (Object* o : held) o->Release();
    if (context != nullptr) context->Release();
    if (device != nullptr) device->Release();
    SetMessageSink(nullptr);
  }
  // Takes over the reference that the create call gave out, so a test must not release a kept
  // object itself. Returning the pointer lets a helper end with it.
  template <typename T>
  T* Keep(T* o) {
    held.push_back(o);
    return o;
  }
  Texture2D* MakeTexture(uint32_t w, uint32_t h, uint32_t bind, const void* pixels = nullptr, Format f = Format::R8G8B8A8_UNorm) {
    const Texture2DDesc d = Texture2DDesc_Make(w, h, bind, f);
    // The rows of the initial data are tightly packed: 2 pixels of 4 bytes give a pitch of 8.
    SubresourceData init{pixels, w * Format_Size(f), 0};
    Texture2D* t = nullptr;
    EXPECT_EQ(device->CreateTexture2D(d, pixels != nullptr ? &init : nullptr, &t), S_OK);
    return Keep(t);
  }
  RenderTargetView* MakeTarget(Texture2D* t) {
    RenderTargetView* v = nullptr;
    EXPECT_EQ(device->CreateRenderTargetView(t, nullptr, &v), S_OK);
    return Keep(v);
  }
  std::vector<uint8_t> Read(Texture2D* t, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    // The filler makes bytes that the read did not write stand out; zeros could pass for black.
    std::vector<uint8_t> out(w * h * 4, 0xCD);
    EXPECT_TRUE(ReadPixelsRGBA(device, context, t, x, y, w, h, out.data()));
    return out;
  }
  uint32_t Pixel(Texture2D* t, uint32_t x, uint32_t y) {
    auto p = Read(t, x, y, 1, 1);
    // Red ends up in the low byte and alpha in the high one, the order Vertex uses for colours, so
    // opaque red is 0xFF0000FF. Alpha is widened to unsigned first because a byte of 128 or more
    // shifted by 24 does not fit a signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  Buffer* MakeBuffer(uint32_t bytes, uint32_t bind, Usage usage, const void* data) {
    // Only dynamic buffers get CPU write access, which DrawVertices relies on when it maps its
    // buffer.
    BufferDesc d{bytes, usage, bind, usage == Usage::Dynamic ? static_cast<uint32_t>(CPU_ACCESS_WRITE) : 0u, 0, 0};
    SubresourceData init{data, 0, 0};
    Buffer* b = nullptr;
    EXPECT_EQ(device->CreateBuffer(d, data != nullptr ? &init : nullptr, &b), S_OK);
    return Keep(b);
  }
  // A pipeline drawing Vertex lists with the shaders above into target.
  void Pipeline(RenderTargetView* target, uint32_t w, uint32_t h, const float offsetScale[4], const float tint[4], Texture2D* tex) {
    VertexShader* vs = nullptr;
    PixelShader* ps = nullptr;
    ASSERT_EQ(device->CreateVertexShader(kVS, sizeof(kVS), &vs), S_OK) << g_messages;
    ASSERT_EQ(device->CreatePixelShader(kPS, sizeof(kPS), &ps), S_OK) << g_messages;
    Keep(vs);
    Keep(ps);
    const InputElementDesc elements[] = {
        {"POSITION", 0, Format::R32G32B32_Float, 0, 0, InputClassification::PerVertex, 0},
        {"COLOR", 0, Format::R8G8B8A8_UNorm, 0, 12, InputClassification::PerVertex, 0},
        {"TEXCOORD", 0, Format::R32G32_Float, 0, 16, InputClassification::PerVertex, 0},
    };
    InputLayout* layout = nullptr;
    // The layout is created against the vertex shader's text, the same kVS that is bound below.
    ASSERT_EQ(device->CreateInputLayout(elements, 3, kVS, sizeof(kVS), &layout), S_OK);
    Keep(layout);
    Buffer* cb0 = MakeBuffer(16, BIND_CONSTANT_BUFFER, Usage::Default, offsetScale);
    Buffer* cb1 = MakeBuffer(16, BIND_CONSTANT_BUFFER, Usage::Default, tint);
    // Without a texture a single white texel is bound, so sampling multiplies by 1 and the result
    // is vertex colour times tint.
    if (tex == nullptr) {
      const uint32_t white = 0xFFFFFFFFu;
      tex = MakeTexture(1, 1, BIND_SHADER_RESOURCE, &white);
    }
    ShaderResourceView* srv = nullptr;
    ASSERT_EQ(device->CreateShaderResourceView(tex, nullptr, &srv), S_OK);
    Keep(srv);
    // Point filtering returns one texel unblended, which lets the tests compare exact colours.
    SamplerDesc sd{FILTER_MIN_MAG_MIP_POINT, AddressMode::Clamp, AddressMode::Clamp, AddressMode::Clamp, 0, 0, Comparison::Never, {0, 0, 0, 0}, 0, kFloatMax};
    SamplerState* sampler = nullptr;
    ASSERT_EQ(device->CreateSamplerState(sd, &sampler), S_OK);
    Keep(sampler);
    RasterizerDesc rd{FillMode::Solid, CullMode::None, false, 0, 0, 0, true, false, false, false, 0};
    RasterizerState* rs = nullptr;
    ASSERT_EQ(device->CreateRasterizerState(rd, &rs), S_OK);
    Keep(rs);
    // Binds the target alone, without depth. A test with a depth view or a second target has to
    // call OMSetRenderTargets again after Pipeline.
    context->OMSetRenderTargets(1, &target, nullptr);
    const Viewport vp{0, 0, static_cast<float>(w), static_cast<float>(h), 0, 1};
    context->RSSetViewports(1, &vp);
    context->VSSetShader(vs);
    context->PSSetShader(ps);
    context->IASetInputLayout(layout);
    // Both buffers go to slot 0, each of its own stage: the transform to the vertex shader and the
    // tint to the pixel shader.
    context->VSSetConstantBuffers(0, 1, &cb0);
    context->PSSetConstantBuffers(0, 1, &cb1);
    context->PSSetShaderResources(0, 1, &srv);
    context->PSSetSamplers(0, 1, &sampler);
    context->RSSetState(rs);
    // Depth testing is off here, so later draws cover earlier ones whatever their z.
    DepthStencilDesc dd{false, DepthWriteMask::Zero, Comparison::Always, false, 0xFF, 0xFF, {}, {}};
    DepthStencilState* ds = nullptr;
    device->CreateDepthStencilState(dd, &ds);
    Keep(ds);
    context->OMSetDepthStencilState(ds, 0);
  }
  void DrawVertices(const Vertex* v, uint32_t n, Topology topology) {
    // Each draw gets a new buffer, created empty and filled through Map. The fixture holds it
    // until the end of the test.
    Buffer* vb = MakeBuffer(n * sizeof(Vertex), BIND_VERTEX_BUFFER, Usage::Dynamic, nullptr);
    MappedSubresource m;
    ASSERT_EQ(context->Map(vb, 0, MapType::WriteDiscard, 0, &m), S_OK);
    std::memcpy(m.data, v, n * sizeof(Vertex));
    context->Unmap(vb, 0);
    const uint32_t stride = sizeof(Vertex), offset = 0;
    context->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    context->IASetPrimitiveTopology(topology);
    context->Draw(n, 0);
  }
  // A strip over the whole viewport in one colour at depth z.
  void DrawQuad(uint32_t colour, float z = 0) {
    // The strip forms two triangles, from corners 0 1 2 and 1 2 3, which together fill the
    // viewport. All texture coordinates are 0, so the whole quad samples one texel.
    const Vertex quad[4] = {{-1, 1, z, colour, 0, 0}, {1, 1, z, colour, 0, 0}, {-1, -1, z, colour, 0, 0}, {1, -1, z, colour, 0, 0}};
    DrawVertices(quad, 4, Topology::TriangleStrip);
  }

  Device* device = nullptr;
  Context* context = nullptr;
  // Holds one reference per entry, released in TearDown. An object returned by two create calls
  // has to be entered twice.
  std::vector<Object*> held;
};

// Offset 0 and scale 1 leave vertex positions as they are given, in clip space.
const float kIdentity[4] = {0, 0, 1, 1};
const float kWhite[4] = {1, 1, 1, 1};

}  // namespace

TEST_F(GpuTest, ClearReadsBackExactBytesInRGBAOrder) {
  Texture2D* t = MakeTexture(8, 4, BIND_RENDER_TARGET | BIND_SHADER_RESOURCE);
  RenderTargetView* v = MakeTarget(t);
  // Multiples of 1/255 map back to whole byte values, so the test can ask for exactly 128 and 64.
  const float colour[4] = {1.0f, 0.0f, 128.0f / 255.0f, 64.0f / 255.0f};
  context->ClearRenderTargetView(v, colour);
  auto px = Read(t, 0, 0, 8, 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    ASSERT_EQ(px[i], 255);
    ASSERT_EQ(px[i + 1], 0);
    ASSERT_EQ(px[i + 2], 128);
    ASSERT_EQ(px[i + 3], 64);
  }
}

TEST_F(GpuTest, ReadBackRefusesRectanglesOffTheTexture) {
  Texture2D* t = MakeTexture(4, 4, BIND_RENDER_TARGET);
  uint8_t buf[64];
  // Columns 3 and 4 are asked for, but the last is 3. The next read starts at row 4, just below
  // the texture, and the third takes the last pixel, which is allowed.
  EXPECT_FALSE(ReadPixelsRGBA(device, context, t, 3, 0, 2, 1, buf));
  EXPECT_FALSE(ReadPixelsRGBA(device, context, t, 0, 4, 1, 1, buf));
  EXPECT_TRUE(ReadPixelsRGBA(device, context, t, 3, 3, 1, 1, buf));
}

TEST_F(GpuTest, UploadedRowZeroIsTheTopRowAndReadsBackUnchanged) {
  // A 2 x 2 texture uploaded with red, green on row 0 and blue, white on row 1.
  const uint32_t pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
  // Both bind flags are needed, since the texture is sampled by the draw further down. The reads
  // before it check the upload alone.
  Texture2D* t = MakeTexture(2, 2, BIND_SHADER_RESOURCE | BIND_RENDER_TARGET, pixels);
  EXPECT_EQ(Pixel(t, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(Pixel(t, 1, 0), 0xFF00FF00u);
  EXPECT_EQ(Pixel(t, 0, 1), 0xFFFF0000u);
  // Sampled with v = 0 at the top of the target, the picture stays upright.
  Texture2D* target = MakeTexture(2, 2, BIND_RENDER_TARGET);
  RenderTargetView* rtv = MakeTarget(target);
  Pipeline(rtv, 2, 2, kIdentity, kWhite, t);
  const uint32_t w = 0xFFFFFFFF;
  // The top corners at y = 1 carry v = 0 and the bottom ones v = 1. Swapped rows anywhere on the
  // way would exchange red and blue at column 0.
  const Vertex quad[4] = {{-1, 1, 0, w, 0, 0}, {1, 1, 0, w, 1, 0}, {-1, -1, 0, w, 0, 1}, {1, -1, 0, w, 1, 1}};
  DrawVertices(quad, 4, Topology::TriangleStrip);
  EXPECT_EQ(Pixel(target, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(Pixel(target, 1, 0), 0xFF00FF00u);
  EXPECT_EQ(Pixel(target, 0, 1), 0xFFFF0000u);
  EXPECT_EQ(Pixel(target, 1, 1), 0xFFFFFFFFu);
}

TEST_F(GpuTest, TriangleCoversTheTopLeftHalfWithVertexColours) {
  Texture2D* t = MakeTexture(16, 16, BIND_RENDER_TARGET);
  RenderTargetView* rtv = MakeTarget(t);
  const float black[4] = {0, 0, 0, 1};
  context->ClearRenderTargetView(rtv, black);
  Pipeline(rtv, 16, 16, kIdentity, kWhite, nullptr);
  // Top-left, top-right, bottom-left in clip space, clockwise on screen.
  const uint32_t green = 0xFF00FF00;
  const Vertex tri[3] = {{-1, 1, 0, green, 0, 0}, {1, 1, 0, green, 0, 0}, {-1, -1, 0, green, 0, 0}};
  DrawVertices(tri, 3, Topology::TriangleList);
  // The diagonal runs from the top right to the bottom left corner, so (1, 1) lies inside the
  // triangle and (14, 14) beyond it.
  EXPECT_EQ(Pixel(t, 1, 1), 0xFF00FF00u);
  EXPECT_EQ(Pixel(t, 14, 14), 0xFF000000u);
  // The clear and the read-backs do not count as draws.
  EXPECT_EQ(context->DrawCount(), 1u);
}

TEST_F(GpuTest, ConstantBuffersReachBothStagesAtTheirSlots) {
  Texture2D* t = MakeTexture(4, 4, BIND_RENDER_TARGET);
  RenderTargetView* rtv = MakeTarget(t);
  const float black[4] = {0, 0, 0, 0};
  context->ClearRenderTargetView(rtv, black);
  // Scale the full-target quad down to the left half and tint it half red.
  const float offsetScale[4] = {-0.5f, 0.0f, 0.5f, 1.0f};
  const float tint[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  Pipeline(rtv, 4, 4, offsetScale, tint, nullptr);
  DrawQuad(0xFFFFFFFF);
  // The corners at x = -1 and 1 move to -1 * 0.5 - 0.5 = -1 and 1 * 0.5 - 0.5 = 0, so the quad
  // covers columns 0 and 1 of 4 and column 2 keeps the clear colour. Green and blue are removed by
  // the tint, which shows that each stage read its own buffer.
  EXPECT_EQ(Pixel(t, 0, 2), 0xFF0000FFu);
  EXPECT_EQ(Pixel(t, 1, 0), 0xFF0000FFu);
  EXPECT_EQ(Pixel(t, 2, 0), 0x00000000u);
}

TEST_F(GpuTest, CullingKeepsDirect3DWindingOnTextureTargets) {
  Texture2D* t = MakeTexture(8, 8, BIND_RENDER_TARGET);
  RenderTargetView* rtv = MakeTarget(t);
  const float black[4] = {0, 0, 0, 1};
  context->ClearRenderTargetView(rtv, black);
  Pipeline(rtv, 8, 8, kIdentity, kWhite, nullptr);
  RasterizerDesc rd{FillMode::Solid, CullMode::Back, false, 0, 0, 0, true, false, false, false, 0};
  RasterizerState* rs = nullptr;
  ASSERT_EQ(device->CreateRasterizerState(rd, &rs), S_OK);
  Keep(rs);
  // Bound after Pipeline, whose own state has culling off.
  context->RSSetState(rs);
  const uint32_t red = 0xFF0000FF;
  // Clockwise on screen (front): drawn. The same triangle reversed: culled.
  const Vertex cw[3] = {{-1, 1, 0, red, 0, 0}, {1, 1, 0, red, 0, 0}, {-1, -1, 0, red, 0, 0}};
  DrawVertices(cw, 3, Topology::TriangleList);
  const uint32_t blue = 0xFFFF0000;
  // These corners cover the lower right half, which the first triangle left black, so (6, 6) would
  // turn blue if the triangle were drawn.
  const Vertex ccw[3] = {{1, -1, 0, blue, 0, 0}, {1, 1, 0, blue, 0, 0}, {-1, -1, 0, blue, 0, 0}};
  DrawVertices(ccw, 3, Topology::TriangleList);
  EXPECT_EQ(Pixel(t, 1, 1), 0xFF0000FFu);
  EXPECT_EQ(Pixel(t, 6, 6), 0xFF000000u);
}

TEST_F(GpuTest, DepthRangeIsZeroToOneAndClearedDepthIsHonoured) {
  Texture2D* t = MakeTexture(4, 4, BIND_RENDER_TARGET);
  RenderTargetView* rtv = MakeTarget(t);
  Texture2D* depth = MakeTexture(4, 4, BIND_DEPTH_STENCIL, nullptr, Format::D24_UNorm_S8_UInt);
  DepthStencilView* dsv = nullptr;
  ASSERT_EQ(device->CreateDepthStencilView(depth, nullptr, &dsv), S_OK);
  Keep(dsv);
  const float black[4] = {0, 0, 0, 1};
  context->ClearRenderTargetView(rtv, black);
  context->ClearDepthStencilView(dsv, CLEAR_DEPTH | CLEAR_STENCIL, 0.5f, 0);
  Pipeline(rtv, 4, 4, kIdentity, kWhite, nullptr);
  // Pipeline bound the target without depth, so it is bound again here together with the depth
  // view.
  context->OMSetRenderTargets(1, &rtv, dsv);
  // A pixel passes when its z is less than the stored depth and then replaces it: the green quad
  // leaves 0.4 behind.
  DepthStencilDesc dd{true, DepthWriteMask::All, Comparison::Less, false, 0xFF, 0xFF, {}, {}};
  DepthStencilState* ds = nullptr;
  device->CreateDepthStencilState(dd, &ds);
  Keep(ds);
  context->OMSetDepthStencilState(ds, 0);
  const uint32_t red = 0xFF0000FF, green = 0xFF00FF00, blue = 0xFFFF0000;
  // z 0.6 lies behind the cleared 0.5: hidden. z 0.4 passes. z -0.1 is
  // clipped away (in front of the near plane), as on the platform.
  DrawQuad(red, 0.6f);
  EXPECT_EQ(Pixel(t, 2, 2), 0xFF000000u);
  DrawQuad(green, 0.4f);
  EXPECT_EQ(Pixel(t, 2, 2), 0xFF00FF00u);
  // -0.1 is less than the stored 0.4, so the depth test would let this quad through; only the
  // clipping can hide it.
  DrawQuad(blue, -0.1f);
  EXPECT_EQ(Pixel(t, 2, 2), 0xFF00FF00u);
}

TEST_F(GpuTest, ClearsOfBoundTargetsTouchOnlyTheirViewWholeAndDrawsStillLand) {
  Texture2D* a = MakeTexture(4, 4, BIND_RENDER_TARGET);
  Texture2D* b = MakeTexture(4, 4, BIND_RENDER_TARGET);
  Texture2D* other = MakeTexture(4, 4, BIND_RENDER_TARGET);
  RenderTargetView* views[2] = {MakeTarget(a), MakeTarget(b)};
  RenderTargetView* otherView = MakeTarget(other);
  Texture2D* depth = MakeTexture(4, 4, BIND_DEPTH_STENCIL, nullptr, Format::D24_UNorm_S8_UInt);
  DepthStencilView* dsv = nullptr;
  ASSERT_EQ(device->CreateDepthStencilView(depth, nullptr, &dsv), S_OK);
  Keep(dsv);
  Pipeline(views[0], 4, 4, kIdentity, kWhite, nullptr);
  DepthStencilDesc dd{true, DepthWriteMask::All, Comparison::Less, false, 0xFF, 0xFF, {}, {}};
  DepthStencilState* ds = nullptr;
  device->CreateDepthStencilState(dd, &ds);
  Keep(ds);
  context->OMSetDepthStencilState(ds, 0);
  // A scissor over one pixel: clears ignore it, draws keep to it.
  RasterizerDesc rd{FillMode::Solid, CullMode::None, false, 0, 0, 0, true, true, false, false, 0};
  RasterizerState* rs = nullptr;
  ASSERT_EQ(device->CreateRasterizerState(rd, &rs), S_OK);
  Keep(rs);
  context->RSSetState(rs);
  // The right and bottom edges are exclusive, so this rectangle holds just pixel (1, 1).
  const Rect one{1, 1, 2, 2};
  context->RSSetScissorRects(1, &one);
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
  // Both targets and the depth view are bound before the clears, while otherView stays unbound.
  // Clearing it must not disturb what is bound, as the draws below depend on it.
  context->OMSetRenderTargets(2, views, dsv);
  context->ClearRenderTargetView(views[0], red);
  context->ClearRenderTargetView(views[1], green);
  context->ClearRenderTargetView(otherView, blue);
  context->ClearDepthStencilView(dsv, CLEAR_DEPTH | CLEAR_STENCIL, 0.5f, 0);
  // Pixel (3, 3) lies outside the scissor, so its colour shows that the clear covered the whole
  // view.
  EXPECT_EQ(Pixel(a, 3, 3), 0xFF0000FFu);
  EXPECT_EQ(Pixel(b, 3, 3), 0xFF00FF00u);
  EXPECT_EQ(Pixel(other, 3, 3), 0xFFFF0000u);
  // Behind the cleared depth: hidden; in front: drawn into the bound targets only.
  DrawQuad(0xFFFFFFFFu, 0.6f);
  EXPECT_EQ(Pixel(a, 1, 1), 0xFF0000FFu);
  DrawQuad(0xFFFFFFFFu, 0.4f);
  // The quad spans the whole target, but the scissor lets only (1, 1) through and (2, 2) keeps the
  // clear's red.
  EXPECT_EQ(Pixel(a, 1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(a, 2, 2), 0xFF0000FFu);
  EXPECT_EQ(Pixel(other, 1, 1), 0xFFFF0000u);
}

TEST_F(GpuTest, ViewportAndScissorUseTopLeftOrigin) {
  Texture2D* t = MakeTexture(8, 8, BIND_RENDER_TARGET);
  RenderTargetView* rtv = MakeTarget(t);
  const float black[4] = {0, 0, 0, 1};
  context->ClearRenderTargetView(rtv, black);
  Pipeline(rtv, 8, 8, kIdentity, kWhite, nullptr);
  RasterizerDesc rd{FillMode::Solid, CullMode::None, false, 0, 0, 0, true, true, false, false, 0};
  RasterizerState* rs = nullptr;
  device->CreateRasterizerState(rd, &rs);
  Keep(rs);
  context->RSSetState(rs);
  const Viewport vp{0, 0, 4, 4, 0, 1};  // the top-left quarter
  context->RSSetViewports(1, &vp);
  const Rect sc{0, 0, 2, 2};  // of which the top-left 2 x 2 survives
  context->RSSetScissorRects(1, &sc);
  DrawQuad(0xFFFFFFFF);
  EXPECT_EQ(Pixel(t, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(t, 1, 1), 0xFFFFFFFFu);
  // Inside the 4 x 4 viewport but outside the scissor.
  EXPECT_EQ(Pixel(t, 2, 2), 0xFF000000u);
  // With the origin at the bottom left this pixel would have been lit instead of (0, 0).
  EXPECT_EQ(Pixel(t, 0, 7), 0xFF000000u);
}

TEST_F(GpuTest, BlendStateAndWriteMask) {
  Texture2D* t = MakeTexture(2, 2, BIND_RENDER_TARGET);
  RenderTargetView* rtv = MakeTarget(t);
  const float base[4] = {0, 0, 1, 1};
  context->ClearRenderTargetView(rtv, base);
  Pipeline(rtv, 2, 2, kIdentity, kWhite, nullptr);
  BlendDesc bd{};
  // Colour becomes source * alpha + target * (1 - alpha). With alpha 0x80, or 128 / 255, the red
  // is about 128 and the blue left over about 127. The alpha factors One and Zero would store 128,
  // but the write mask omits alpha, so the 255 of the clear remains.
  bd.renderTarget[0] = {true, false, Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add, Blend::One, Blend::Zero, BlendOp::Add, 0,
                        COLOR_WRITE_RED | COLOR_WRITE_GREEN | COLOR_WRITE_BLUE};
  BlendState* bs = nullptr;
  ASSERT_EQ(device->CreateBlendState(bd, &bs), S_OK);
  Keep(bs);
  context->OMSetBlendState(bs, nullptr, 0xFFFFFFFF);
  // Red at alpha 0x80 over blue: about half of each; alpha is not written.
  DrawQuad(0x800000FF);
  auto px = Read(t, 0, 0, 1, 1);
  EXPECT_NEAR(px[0], 128, 1);
  EXPECT_EQ(px[1], 0);
  EXPECT_NEAR(px[2], 127, 1);
  EXPECT_EQ(px[3], 255);
}

TEST_F(GpuTest, WireframeDrawsEdgesOnly) {
  Texture2D* t = MakeTexture(16, 16, BIND_RENDER_TARGET);
  RenderTargetView* rtv = MakeTarget(t);
  const float black[4] = {0, 0, 0, 1};
  context->ClearRenderTargetView(rtv, black);
  Pipeline(rtv, 16, 16, kIdentity, kWhite, nullptr);
  RasterizerDesc rd{FillMode::Wireframe, CullMode::None, false, 0, 0, 0, true, false, false, false, 0};
  RasterizerState* rs = nullptr;
  device->CreateRasterizerState(rd, &rs);
  Keep(rs);
  context->RSSetState(rs);
  const uint32_t w = 0xFFFFFFFF;
  // On 16 pixels, -0.75 and 0.75 fall at 2 and 14, so both short sides are 12 pixels long and the
  // area is 12 * 12 / 2 = 72.
  const Vertex tri[3] = {{-0.75f, 0.75f, 0, w, 0, 0}, {0.75f, 0.75f, 0, w, 0, 0}, {-0.75f, -0.75f, 0, w, 0, 0}};
  DrawVertices(tri, 3, Topology::TriangleList);
  int lit = 0;
  auto px = Read(t, 0, 0, 16, 16);
  // The triangle is white on black, so the red byte alone tells a lit pixel.
  for (size_t i = 0; i < px.size(); i += 4) lit += px[i] == 255;
  EXPECT_GT(lit, 10);
  EXPECT_LT(lit, 60);  // a filled triangle would light about 70
  EXPECT_EQ(Pixel(t, 5, 5), 0xFF000000u);  // inside stays empty
}

// Quads as four vertices each through shared indices (0 1 2, 2 3 0): the
// vertex stream's offset picks the quad that index 0 names.
TEST_F(GpuTest, IndexedDrawsReadSharedIndicesFromTheStreamOffset) {
  Texture2D* t = MakeTexture(16, 16, BIND_RENDER_TARGET);
  RenderTargetView* rtv = MakeTarget(t);
  const float black[4] = {0, 0, 0, 1};
  context->ClearRenderTargetView(rtv, black);
  Pipeline(rtv, 16, 16, kIdentity, kWhite, nullptr);
  const uint32_t red = 0xFF0000FF, green = 0xFF00FF00;
  // Left half red, right half green, each top-left, top-right, bottom-right, bottom-left.
  const Vertex quads[8] = {{-1, 1, 0, red, 0, 0}, {0, 1, 0, red, 0, 0}, {0, -1, 0, red, 0, 0}, {-1, -1, 0, red, 0, 0},
                           {0, 1, 0, green, 0, 0}, {1, 1, 0, green, 0, 0}, {1, -1, 0, green, 0, 0}, {0, -1, 0, green, 0, 0}};
  Buffer* vb = MakeBuffer(sizeof quads, BIND_VERTEX_BUFFER, Usage::Default, quads);
  const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
  Buffer* ib = MakeBuffer(sizeof indices, BIND_INDEX_BUFFER, Usage::Immutable, indices);
  const uint32_t stride = sizeof(Vertex);
  context->IASetPrimitiveTopology(Topology::TriangleList);
  context->IASetIndexBuffer(ib, Format::R16_UInt, 0);
  for (uint32_t quad = 0; quad < 2; ++quad) {
    // The second pass starts 4 * 24 = 96 bytes into the buffer, so index 0 names vertex 4, the
    // first green one.
    const uint32_t offset = quad * 4 * stride;
    context->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    context->DrawIndexed(6, 0);
  }
  EXPECT_EQ(Pixel(t, 1, 1), red);
  // Columns 7 and 8 are the last of the red half and the first of the green one, so the seam is
  // checked from both sides.
  EXPECT_EQ(Pixel(t, 7, 14), red);
  EXPECT_EQ(Pixel(t, 8, 1), green);
  EXPECT_EQ(Pixel(t, 14, 14), green);
  EXPECT_EQ(context->DrawCount(), 2u);
  // The count is the number of indices, not of the 4 different vertices behind them.
  EXPECT_EQ(context->LastDrawVertexCount(), 6u);
  // Indices past the buffer's end, no buffer or no index size: nothing is drawn.
  context->DrawIndexed(6, 1);
  // Read as 32-bit values, the same 12 bytes hold only 3 indices, fewer than the 6 asked for.
  context->IASetIndexBuffer(ib, Format::R32_UInt, 0);
  context->DrawIndexed(6, 0);
  // A colour format is not an index size, so even a single index is refused.
  context->IASetIndexBuffer(ib, Format::R8G8B8A8_UNorm, 0);
  context->DrawIndexed(1, 0);
  context->IASetIndexBuffer(nullptr, Format::R16_UInt, 0);
  context->DrawIndexed(6, 0);
  // A refused draw does not raise the count either.
  EXPECT_EQ(context->DrawCount(), 2u);
  // In wireframe the indexed triangles' edges are drawn, their insides not.
  context->ClearRenderTargetView(rtv, black);
  RasterizerDesc rd{FillMode::Wireframe, CullMode::None, false, 0, 0, 0, true, false, false, false, 0};
  RasterizerState* rs = nullptr;
  device->CreateRasterizerState(rd, &rs);
  Keep(rs);
  context->RSSetState(rs);
  const uint32_t offset = 0;
  // The loop left the stream at the green quad and the index buffer was unbound above, so both are
  // set again. Offset 0 selects the red quad, whose red byte the count below relies on.
  context->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
  context->IASetIndexBuffer(ib, Format::R16_UInt, 0);
  context->DrawIndexed(6, 0);
  EXPECT_EQ(context->DrawCount(), 3u);
  EXPECT_EQ(Pixel(t, 4, 3), 0xFF000000u);  // inside the red quad, off its diagonal
  int lit = 0;
  auto px = Read(t, 0, 0, 16, 16);
  for (size_t i = 0; i < px.size(); i += 4) lit += px[i] == 255;
  EXPECT_GT(lit, 10);
  EXPECT_LT(lit, 64);  // the filled quad lights 128
}

TEST_F(GpuTest, BadShaderTextsFail) {
  VertexShader* vs = nullptr;
  // The missing semicolon makes the compiler fail, which gives E_FAIL, a null shader and a
  // message. The lengths in this test leave out the closing zero, while Pipeline passes
  // sizeof(kVS), which includes it.
  EXPECT_EQ(device->CreateVertexShader("#version 300 es\nvoid main() { gl_Position = vec4(0.0) }\n", 56, &vs), E_FAIL);
  EXPECT_EQ(vs, nullptr);
  EXPECT_NE(g_messages.find("does not compile"), std::string::npos);
  // This text has no main, and the result is E_INVALIDARG rather than the E_FAIL of a syntax
  // error.
  EXPECT_EQ(device->CreateVertexShader("#version 300 es\nvoid f() {}\n", 28, &vs), E_INVALIDARG);
}

TEST_F(GpuTest, StagingCopyAndTextureToTextureCopy) {
  // Small distinct numbers show which texel landed where, and that the copy changed no bits.
  const uint32_t pixels[4] = {1, 2, 3, 4};
  Texture2D* src = MakeTexture(2, 2, BIND_SHADER_RESOURCE, pixels);
  Texture2D* dst = MakeTexture(4, 4, BIND_SHADER_RESOURCE | BIND_RENDER_TARGET);
  RenderTargetView* rtv = MakeTarget(dst);
  const float zero[4] = {0, 0, 0, 0};
  context->ClearRenderTargetView(rtv, zero);
  // The box takes the right-hand column of the source, texels 2 and 4, since its right and bottom
  // edges are exclusive. Placed at (3, 2), they fill (3, 2) and (3, 3).
  const Box box{1, 0, 0, 2, 2, 1};
  context->CopySubresourceRegion(dst, 0, 3, 2, 0, src, 0, &box);
  EXPECT_EQ(Pixel(dst, 3, 2), 2u);
  EXPECT_EQ(Pixel(dst, 3, 3), 4u);
  // The column next to the copy keeps the clear's 0, so the copy is one pixel wide.
  EXPECT_EQ(Pixel(dst, 2, 2), 0u);
}

TEST_F(GpuTest, BackBufferViewReportsItsSizeThroughTheResource) {
  Texture2D* bb = nullptr;
  ASSERT_EQ(device->CreateBackBuffer(320, 200, &bb), S_OK);
  Keep(bb);
  RenderTargetView* v = MakeTarget(bb);
  Resource* r = nullptr;
  // GetResource and QueryTexture2D each give out a reference, returned by the two Release calls
  // below. The back buffer and its view remain with the fixture.
  v->GetResource(&r);
  Texture2D* t = nullptr;
  ASSERT_EQ(r->QueryTexture2D(&t), S_OK);
  EXPECT_EQ(t->GetDesc().width, 320u);
  EXPECT_EQ(t->GetDesc().height, 200u);
  EXPECT_TRUE(t->IsBackBuffer());
  t->Release();
  r->Release();
  Buffer* b = MakeBuffer(16, BIND_VERTEX_BUFFER, Usage::Default, nullptr);
  // Starting from a value that is not null proves that the failed query clears the pointer. The
  // value is never followed.
  Texture2D* none = reinterpret_cast<Texture2D*>(1);
  EXPECT_EQ(b->QueryTexture2D(&none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
}

// A state object asked for again by the same description is the same
// object; the device keeps it alive after its caller lets it go, and a
// different description gets its own.
TEST_F(GpuTest, StateObjectsAreSharedByDescription) {
  SamplerDesc sd{FILTER_MIN_MAG_MIP_POINT, AddressMode::Clamp, AddressMode::Clamp, AddressMode::Clamp, 0, 0, Comparison::Never, {0, 0, 0, 0}, 0, kFloatMax};
  SamplerState* first = nullptr;
  ASSERT_EQ(device->CreateSamplerState(sd, &first), S_OK);
  EXPECT_EQ(first->Release(), 1u);  // the device's own reference remains
  SamplerState* again = nullptr;
  ASSERT_EQ(device->CreateSamplerState(sd, &again), S_OK);
  // The caller's reference to first was given back above; the pointer is only compared here, not
  // used.
  EXPECT_EQ(again, first);
  // One changed field is enough to make a different description.
  sd.addressU = AddressMode::Wrap;
  SamplerState* other = nullptr;
  ASSERT_EQ(device->CreateSamplerState(sd, &other), S_OK);
  EXPECT_NE(other, again);
  again->Release();
  other->Release();

  BlendDesc bd{};
  bd.renderTarget[0].renderTargetWriteMask = 0xF;
  BlendState* b1 = nullptr;
  BlendState* b2 = nullptr;
  BlendState* b3 = nullptr;
  ASSERT_EQ(device->CreateBlendState(bd, &b1), S_OK);
  ASSERT_EQ(device->CreateBlendState(bd, &b2), S_OK);
  // Only the enable flag differs from the description behind b1 and b2.
  bd.renderTarget[0].blendEnable = true;
  ASSERT_EQ(device->CreateBlendState(bd, &b3), S_OK);
  EXPECT_EQ(b1, b2);
  EXPECT_NE(b1, b3);
  EXPECT_TRUE(b3->GetDesc().renderTarget[0].blendEnable);
  // b1 and b2 are the same object, but each create call gave out a reference, so it is released
  // once for each.
  b1->Release();
  b2->Release();
  b3->Release();
}

TEST_F(GpuTest, TwoDevicesInTurnEachKeepTheirObjects) {
  Texture2D* t = MakeTexture(2, 2, BIND_RENDER_TARGET);
  RenderTargetView* v = MakeTarget(t);
  Device* second = nullptr;
  Context* secondContext = nullptr;
  ASSERT_EQ(CreateDevice(&second, &secondContext), S_OK);
  // The second texture takes the first one's description but is created by, and belongs to, the
  // second device.
  Texture2DDesc d = t->GetDesc();
  Texture2D* t2 = nullptr;
  ASSERT_EQ(second->CreateTexture2D(d, nullptr, &t2), S_OK);
  RenderTargetView* v2 = nullptr;
  ASSERT_EQ(second->CreateRenderTargetView(t2, nullptr, &v2), S_OK);
  const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
  // Both devices exist by now and the second was used last, so each clear has to reach the objects
  // of its own device.
  context->ClearRenderTargetView(v, red);
  secondContext->ClearRenderTargetView(v2, blue);
  uint8_t px[4];
  ASSERT_TRUE(ReadPixelsRGBA(second, secondContext, t2, 0, 0, 1, 1, px));
  EXPECT_EQ(px[2], 255);
  // Released by hand, views and textures before their context and device, because the second
  // device has to be gone before the last check.
  v2->Release();
  t2->Release();
  secondContext->Release();
  second->Release();
  // The first device's texture still holds its red after the other device was used and released.
  EXPECT_EQ(Pixel(t, 1, 1), 0xFF0000FFu);
}
