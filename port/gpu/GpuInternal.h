// Inside the device layer: the GL context holder shared by a device and its
// objects, what a shader's text told us, and the context's recorded state.
// Only port/gpu includes this header.
#pragma once

#include <GLES3/gl3.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/gpu/Gpu.h"

namespace gpu {

// Texture unit used for uploads and copies, so the units the draws sample from
// keep their bindings.
constexpr GLuint kScratchTextureUnit = 15;
// Uniform-block binding points: a vertex stage's slot s is point s, a pixel
// stage's slot s is point kConstantBufferSlots + s.
constexpr GLuint kPixelBlockBase = kConstantBufferSlots;

void Gpu_Message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Compiles one stage (length -1: text ends with a zero); 0 when it does not
// compile, with the log on the message sink as "gpu: <what> shader does not
// compile: ...".
GLuint Gpu_CompileStage(GLenum stage, const char* text, GLint length, const char* what);

// A vertex input, a uniform block or a sampler named in a shader's text.
struct ShaderInput {
  std::string name;
  std::string semantic;  // upper case
  uint32_t semanticIndex;
  bool integer;          // ivec / uvec / int / uint input
};
struct ShaderBinding {
  std::string name;
  uint32_t slot;
};
struct ShaderInfo {
  std::string text;  // the text handed to the GL compiler
  std::vector<ShaderInput> inputs;
  std::vector<ShaderBinding> blocks;
  std::vector<ShaderBinding> samplers;
};

// Reads the layer's GLSL: records vertex inputs, uniform blocks and samplers
// with their binding slots, removes the binding qualifiers that GLSL ES 3.00
// does not know, and for a vertex shader wraps main so that the output lands
// in Direct3D's conventions. False with a reason when the text is unusable.
bool Shader_Prepare(const char* text, size_t length, bool vertex, ShaderInfo* out, std::string* error);
// Splits "TEXCOORD1" into ("TEXCOORD", 1); a name without digits has index 0.
void Shader_SplitSemantic(const std::string& name, std::string* semantic, uint32_t* index);

// A linked vertex + pixel shader pair.
struct Program {
  uint32_t vsSerial;
  uint32_t psSerial;
  GLuint name;        // 0 when linking failed
  GLint flipLocation;
  float flip;         // value last written to the flip uniform
  std::vector<GLint> attribLocation;  // per vertex-shader input
};

// A framebuffer for one combination of colour and depth views.
struct FramebufferEntry {
  uint32_t serials[kRenderTargetSlots + 1];
  GLuint name;
};

struct DeviceCore {
  uint32_t refs = 1;
  void* eglDisplay = nullptr;
  void* eglContext = nullptr;
  void* eglSurface = nullptr;
  bool ownsContext = false;
  bool canSwitch = false;
  uint32_t nextSerial = 1;
  Context* context = nullptr;  // the immediate context (not counted)
  std::vector<Program*> programs;  // owned
  std::vector<FramebufferEntry> framebuffers;
  // The program and empty vertex array that draw a surface onto a window,
  // made on first use.
  GLuint windowProgram = 0;
  GLuint windowVao = 0;
  GLint windowMapLocation[2] = {-1, -1};
  // State objects shared by description (one reference each held here
  // until the device goes away).
  std::vector<BlendState*> blendStates;
  std::vector<DepthStencilState*> depthStencilStates;
  std::vector<RasterizerState*> rasterizerStates;
  std::vector<SamplerState*> samplerStates;

  void AddRef() { ++refs; }
  void Release();
  void MakeCurrent();
  // Forget GL objects made for a shader or view that is going away.
  void PurgeShader(uint32_t serial);
  void PurgeView(uint32_t serial);
  Program* GetProgram(VertexShader* vs, PixelShader* ps);
  // A vertex or pixel shader from its text, compiled (Device::CreateVertexShader).
  template <typename T>
  HRESULT CreateShader(const void* bytecode, size_t length, T** out);
  GLuint GetFramebuffer(RenderTargetView* const* views, DepthStencilView* depth);
};

enum : uint32_t {
  DIRTY_FRAMEBUFFER = 1u << 0,
  DIRTY_VIEWPORT = 1u << 1,
  DIRTY_BLEND = 1u << 2,
  DIRTY_DEPTH = 1u << 3,
  DIRTY_RASTER = 1u << 4,
  DIRTY_PROGRAM = 1u << 5,
  DIRTY_INPUT = 1u << 6,
  DIRTY_ALL = 0x7Fu,
};

struct ContextState {
  RenderTargetView* rtv[kRenderTargetSlots] = {};
  DepthStencilView* dsv = nullptr;
  Viewport viewport = {0, 0, 0, 0, 0, 1};
  Rect scissor = {0, 0, 0, 0};
  ShaderResourceView* srv[kTextureSlots] = {};
  SamplerState* sampler[kSamplerSlots] = {};
  Buffer* vertexBuffer = nullptr;
  uint32_t stride = 0;
  uint32_t offset = 0;
  Buffer* indexBuffer = nullptr;
  Format indexFormat = Format::Unknown;
  uint32_t indexOffset = 0;
  InputLayout* layout = nullptr;
  Topology topology = Topology::Undefined;
  VertexShader* vs = nullptr;
  PixelShader* ps = nullptr;
  Buffer* vsConstants[kConstantBufferSlots] = {};
  Buffer* psConstants[kConstantBufferSlots] = {};
  BlendState* blend = nullptr;
  float blendFactor[4] = {1, 1, 1, 1};
  DepthStencilState* depthStencil = nullptr;
  uint32_t stencilRef = 0;
  RasterizerState* rasterizer = nullptr;

  // What reached GL.
  uint32_t dirty = DIRTY_ALL;
  bool drawable = false;      // a target is bound
  bool flipped = true;        // drawing into a texture (rows top down)
  int32_t targetHeight = 0;
  Program* program = nullptr;
  GLuint vao = 0;
  GLuint lineIndexBuffer = 0;
  std::vector<GLuint> lineIndices;
  uint32_t enabledAttribs = 0;
  uint64_t draws = 0;
  uint64_t clears = 0;  // colour, depth and stencil clears
  uint64_t copies = 0;  // texture-to-texture copies (not read-backs)
  Topology lastTopology = Topology::Undefined;
  uint32_t lastVertexCount = 0;
};

// Copies rows of rowBytes bytes from src to dest, each side's rows its own
// pitch apart.
inline void CopyRows(uint8_t* dest, size_t destPitch, const void* src, size_t srcPitch, size_t rowBytes, uint32_t rows) {
  for (uint32_t r = 0; r < rows; ++r) std::memcpy(dest + r * destPitch, static_cast<const uint8_t*>(src) + r * srcPitch, rowBytes);
}

GLenum Format_GLInternal(Format format);
void Format_GLTransfer(Format format, GLenum* format_out, GLenum* type_out);

}  // namespace gpu
