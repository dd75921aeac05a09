// port/gpu: the graphics device of the runner, a small device and immediate
// context of our own over OpenGL ES 3, shaped after the calls the graphics
// engine makes on its Direct3D 11 device. Objects are reference counted
// (AddRef / Release), creation returns a result code (negative = failure) and
// an object through an out pointer, and the context records state that reaches
// OpenGL at the next draw. README.md beside this file tells the conventions:
// what a shader's "bytecode" is here (GLSL ES 3.00 text), how vertex inputs,
// constant buffers and texture slots are named in it, how the device keeps
// Direct3D's top-left origin and 0..1 depth on OpenGL, and how a host hands
// over a target.
//
// Everything runs on one thread: the thread that created the device.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gpu {

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline bool Failed(HRESULT hr) { return hr < 0; }

// Pixel and vertex-element formats (the numbering of the platform's format list).
enum class Format : uint32_t {
  Unknown = 0,
  R32G32B32A32_Float = 2,
  R32G32B32_Float = 6,
  R32G32_Float = 16,
  R8G8B8A8_UNorm = 28,
  R8G8B8A8_UInt = 30,
  R32_Float = 41,
  R32_UInt = 42,  // indices
  R16_UInt = 57,  // indices
  D24_UNorm_S8_UInt = 45,
  B5G6R5_UNorm = 85,
};
// Bytes of one pixel or element; 0 for Unknown.
uint32_t Format_Size(Format format);

enum class Usage : uint32_t { Default = 0, Immutable = 1, Dynamic = 2, Staging = 3 };

enum : uint32_t {
  BIND_VERTEX_BUFFER = 0x1,
  BIND_INDEX_BUFFER = 0x2,
  BIND_CONSTANT_BUFFER = 0x4,
  BIND_SHADER_RESOURCE = 0x8,
  BIND_RENDER_TARGET = 0x20,
  BIND_DEPTH_STENCIL = 0x40,
};
enum : uint32_t { CPU_ACCESS_WRITE = 0x10000, CPU_ACCESS_READ = 0x20000 };

enum class MapType : uint32_t { Read = 1, Write = 2, ReadWrite = 3, WriteDiscard = 4, WriteNoOverwrite = 5 };

enum class Topology : uint32_t { Undefined = 0, PointList = 1, LineList = 2, LineStrip = 3, TriangleList = 4, TriangleStrip = 5 };

// Blend factors and operations.
enum class Blend : uint32_t {
  Zero = 1, One = 2, SrcColor = 3, InvSrcColor = 4, SrcAlpha = 5, InvSrcAlpha = 6,
  DestAlpha = 7, InvDestAlpha = 8, DestColor = 9, InvDestColor = 10, SrcAlphaSat = 11,
  BlendFactor = 14, InvBlendFactor = 15, Src1Color = 16, InvSrc1Color = 17,
  Src1Alpha = 18, InvSrc1Alpha = 19,
};
enum class BlendOp : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };
enum : uint8_t { COLOR_WRITE_RED = 1, COLOR_WRITE_GREEN = 2, COLOR_WRITE_BLUE = 4, COLOR_WRITE_ALPHA = 8, COLOR_WRITE_ALL = 15 };

enum class Comparison : uint32_t { Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5, NotEqual = 6, GreaterEqual = 7, Always = 8 };
enum class StencilOp : uint32_t { Keep = 1, Zero = 2, Replace = 3, IncrSat = 4, DecrSat = 5, Invert = 6, Incr = 7, Decr = 8 };
enum class DepthWriteMask : uint32_t { Zero = 0, All = 1 };
enum class FillMode : uint32_t { Wireframe = 2, Solid = 3 };
enum class CullMode : uint32_t { None = 1, Front = 2, Back = 3 };
enum class AddressMode : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5 };

// Sampler filter codes: bit 0 mip linear, bit 2 magnification linear, bit 4
// minification linear (0x00 all point, 0x15 all linear).
enum : uint32_t { FILTER_MIN_MAG_MIP_POINT = 0x00, FILTER_MIN_MAG_MIP_LINEAR = 0x15 };

enum : uint32_t { CLEAR_DEPTH = 1, CLEAR_STENCIL = 2 };

constexpr uint32_t kConstantBufferSlots = 12;  // per stage
constexpr uint32_t kTextureSlots = 16;
constexpr uint32_t kSamplerSlots = 16;
constexpr uint32_t kRenderTargetSlots = 4;
constexpr uint32_t kVertexInputSlots = 1;
constexpr float kFloatMax = 3.402823466e+38f;

struct BufferDesc {
  uint32_t byteWidth;
  Usage usage;
  uint32_t bindFlags;
  uint32_t cpuAccessFlags;
  uint32_t miscFlags;
  uint32_t structureByteStride;
};

struct SampleDesc {
  uint32_t count;
  uint32_t quality;
};

struct Texture2DDesc {
  uint32_t width;
  uint32_t height;
  uint32_t mipLevels;  // only 1 is made
  uint32_t arraySize;  // only 1 is made
  Format format;
  SampleDesc sampleDesc;  // only (1, 0) is made
  Usage usage;
  uint32_t bindFlags;
  uint32_t cpuAccessFlags;
  uint32_t miscFlags;
};

// The description of a plain 2-D texture: one level, one slice, one sample.
inline Texture2DDesc Texture2DDesc_Make(uint32_t width, uint32_t height, uint32_t bindFlags, Format format = Format::R8G8B8A8_UNorm,
                                        Usage usage = Usage::Default, uint32_t cpuAccessFlags = 0) {
  return {width, height, 1, 1, format, {1, 0}, usage, bindFlags, cpuAccessFlags, 0};
}

struct SubresourceData {
  const void* sysMem;
  uint32_t sysMemPitch;
  uint32_t sysMemSlicePitch;
};

// A view names mip 0 of a 2-D texture; format Unknown means the texture's own.
struct ViewDesc {
  Format format;
  uint32_t mipSlice;
};

enum class InputClassification : uint32_t { PerVertex = 0, PerInstance = 1 };
struct InputElementDesc {
  const char* semanticName;
  uint32_t semanticIndex;
  Format format;
  uint32_t inputSlot;
  uint32_t alignedByteOffset;
  InputClassification inputSlotClass;
  uint32_t instanceDataStepRate;
};

struct RenderTargetBlendDesc {
  bool blendEnable;
  bool logicOpEnable;  // not supported: ignored
  Blend srcBlend;
  Blend destBlend;
  BlendOp blendOp;
  Blend srcBlendAlpha;
  Blend destBlendAlpha;
  BlendOp blendOpAlpha;
  uint32_t logicOp;
  uint8_t renderTargetWriteMask;
  bool operator==(const RenderTargetBlendDesc&) const = default;
};
struct BlendDesc {
  bool alphaToCoverageEnable;  // not supported: ignored
  bool independentBlendEnable;  // not supported: target 0 applies to all
  RenderTargetBlendDesc renderTarget[8];
  bool operator==(const BlendDesc&) const = default;
};

struct DepthStencilOpDesc {
  StencilOp stencilFailOp;
  StencilOp stencilDepthFailOp;
  StencilOp stencilPassOp;
  Comparison stencilFunc;
  bool operator==(const DepthStencilOpDesc&) const = default;
};
struct DepthStencilDesc {
  bool depthEnable;
  DepthWriteMask depthWriteMask;
  Comparison depthFunc;
  bool stencilEnable;
  uint8_t stencilReadMask;
  uint8_t stencilWriteMask;
  DepthStencilOpDesc frontFace;
  DepthStencilOpDesc backFace;
  bool operator==(const DepthStencilDesc&) const = default;
};

struct RasterizerDesc {
  FillMode fillMode;
  CullMode cullMode;
  bool frontCounterClockwise;
  int32_t depthBias;
  float depthBiasClamp;
  float slopeScaledDepthBias;
  bool depthClipEnable;  // always on here
  bool scissorEnable;
  bool multisampleEnable;
  bool antialiasedLineEnable;
  uint32_t forcedSampleCount;
  bool operator==(const RasterizerDesc&) const = default;
};

struct SamplerDesc {
  uint32_t filter;
  AddressMode addressU;
  AddressMode addressV;
  AddressMode addressW;
  float mipLODBias;
  uint32_t maxAnisotropy;
  Comparison comparisonFunc;
  float borderColor[4];
  float minLOD;
  float maxLOD;
  bool operator==(const SamplerDesc&) const = default;
};

struct Viewport {
  float topLeftX, topLeftY, width, height, minDepth, maxDepth;
};
struct Rect {
  int32_t left, top, right, bottom;
};
struct Box {
  uint32_t left, top, front, right, bottom, back;
};
struct MappedSubresource {
  void* data;
  uint32_t rowPitch;
  uint32_t depthPitch;
};

struct DeviceCore;
class Device;
class Context;
class Texture2D;

// Reference counting: a new object holds one reference; Release at zero
// destroys it. Objects keep their device's GL context alive until the last one
// is released.
class Object {
 public:
  uint32_t AddRef();
  uint32_t Release();
  uint32_t RefCount() const { return m_refs; }

 protected:
  explicit Object(DeviceCore* core);
  virtual ~Object();
  DeviceCore* m_core;

 private:
  uint32_t m_refs = 1;
  friend class Context;
};

enum class ResourceKind : uint32_t { Buffer, Texture2D };

class Resource : public Object {
 public:
  ResourceKind Kind() const { return m_kind; }
  // The 2-D texture interface of this resource (a reference added), or
  // E_NOINTERFACE for a buffer.
  HRESULT QueryTexture2D(Texture2D** out);

 protected:
  Resource(DeviceCore* core, ResourceKind kind) : Object(core), m_kind(kind) {}
  ResourceKind m_kind;
};

class Buffer : public Resource {
 public:
  const BufferDesc& GetDesc() const { return m_desc; }

 private:
  Buffer(DeviceCore* core, const BufferDesc& desc) : Resource(core, ResourceKind::Buffer), m_desc(desc) {}
  ~Buffer() override;
  BufferDesc m_desc;
  uint32_t m_name = 0;
  uint32_t m_target = 0;
  void* m_mapped = nullptr;
  friend class Device;
  friend class Context;
  friend struct DeviceCore;
};

class Texture2D : public Resource {
 public:
  const Texture2DDesc& GetDesc() const { return m_desc; }
  // True for the texture that stands for a window's back buffer.
  bool IsBackBuffer() const { return m_backBuffer; }
  // False for a back buffer without an alpha channel (drawing there reads
  // the destination's alpha as 1); true for every other texture.
  bool KeepsAlpha() const { return m_keepsAlpha; }

 private:
  Texture2D(DeviceCore* core, const Texture2DDesc& desc) : Resource(core, ResourceKind::Texture2D), m_desc(desc) {}
  ~Texture2D() override;
  Texture2DDesc m_desc;
  uint32_t m_name = 0;         // GL texture (none for staging and back buffer)
  uint32_t m_readFbo = 0;      // framebuffer with this texture attached, made on first read
  uint8_t* m_cpu = nullptr;    // staging memory
  bool m_backBuffer = false;
  bool m_keepsAlpha = true;
  friend class Device;
  friend class Context;
  friend struct DeviceCore;
};

class ShaderResourceView : public Object {
 public:
  // The viewed resource with a reference added.
  void GetResource(Resource** out);

 private:
  ShaderResourceView(DeviceCore* core, Texture2D* texture);
  ~ShaderResourceView() override;
  Texture2D* m_texture;
  friend class Device;
  friend class Context;
  friend struct DeviceCore;
};

class RenderTargetView : public Object {
 public:
  // The viewed resource with a reference added.
  void GetResource(Resource** out);

 private:
  RenderTargetView(DeviceCore* core, Texture2D* texture);
  ~RenderTargetView() override;
  Texture2D* m_texture;
  uint32_t m_serial;
  uint32_t m_clearFbo = 0;
  friend class Device;
  friend class Context;
  friend struct DeviceCore;
};

class DepthStencilView : public Object {
 public:
  void GetResource(Resource** out);

 private:
  DepthStencilView(DeviceCore* core, Texture2D* texture);
  ~DepthStencilView() override;
  Texture2D* m_texture;
  uint32_t m_serial;
  uint32_t m_clearFbo = 0;
  friend class Device;
  friend class Context;
  friend struct DeviceCore;
};

struct ShaderInfo;  // what the device learned from a shader's text

class VertexShader : public Object {
 private:
  VertexShader(DeviceCore* core) : Object(core) {}
  ~VertexShader() override;
  uint32_t m_name = 0;
  uint32_t m_serial = 0;
  ShaderInfo* m_info = nullptr;
  friend class Device;
  friend class Context;
  friend struct DeviceCore;
};

class PixelShader : public Object {
 private:
  PixelShader(DeviceCore* core) : Object(core) {}
  ~PixelShader() override;
  uint32_t m_name = 0;
  uint32_t m_serial = 0;
  ShaderInfo* m_info = nullptr;
  friend class Device;
  friend class Context;
  friend struct DeviceCore;
};

struct InputElement {
  char semantic[24];  // upper case
  uint32_t semanticIndex;
  Format format;
  uint32_t offset;
};

class InputLayout : public Object {
 private:
  InputLayout(DeviceCore* core) : Object(core) {}
  ~InputLayout() override;
  InputElement* m_elements = nullptr;
  uint32_t m_count = 0;
  friend class Device;
  friend class Context;
  friend struct DeviceCore;
};

class BlendState : public Object {
 public:
  const BlendDesc& GetDesc() const { return m_desc; }

 private:
  BlendState(DeviceCore* core, const BlendDesc& desc) : Object(core), m_desc(desc) {}
  BlendDesc m_desc;
  friend class Device;
  friend class Context;
  friend struct DeviceCore;
};

class DepthStencilState : public Object {
 public:
  const DepthStencilDesc& GetDesc() const { return m_desc; }

 private:
  DepthStencilState(DeviceCore* core, const DepthStencilDesc& desc) : Object(core), m_desc(desc) {}
  DepthStencilDesc m_desc;
  friend class Device;
  friend class Context;
  friend struct DeviceCore;
};

class RasterizerState : public Object {
 public:
  const RasterizerDesc& GetDesc() const { return m_desc; }

 private:
  RasterizerState(DeviceCore* core, const RasterizerDesc& desc) : Object(core), m_desc(desc) {}
  RasterizerDesc m_desc;
  friend class Device;
  friend class Context;
  friend struct DeviceCore;
};

class SamplerState : public Object {
 public:
  const SamplerDesc& GetDesc() const { return m_desc; }

 private:
  SamplerState(DeviceCore* core, const SamplerDesc& desc) : Object(core), m_desc(desc) {}
  ~SamplerState() override;
  SamplerDesc m_desc;
  uint32_t m_name = 0;
  friend class Device;
  friend class Context;
  friend struct DeviceCore;
};

class Device : public Object {
 public:
  HRESULT CreateBuffer(const BufferDesc& desc, const SubresourceData* initial, Buffer** out);
  HRESULT CreateTexture2D(const Texture2DDesc& desc, const SubresourceData* initial, Texture2D** out);
  HRESULT CreateShaderResourceView(Resource* resource, const ViewDesc* desc, ShaderResourceView** out);
  HRESULT CreateRenderTargetView(Resource* resource, const ViewDesc* desc, RenderTargetView** out);
  HRESULT CreateDepthStencilView(Resource* resource, const ViewDesc* desc, DepthStencilView** out);
  // The layout is matched to the vertex shader whose bytecode is given; at
  // draw time each input of the bound vertex shader takes the element of the
  // same semantic and index (an input without one reads (0, 0, 0, 1)).
  HRESULT CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* bytecode, size_t length, InputLayout** out);
  // Bytecode: GLSL ES 3.00 text (README.md). A text that does not compile
  // fails with E_FAIL; the compiler's log goes to the message sink.
  HRESULT CreateVertexShader(const void* bytecode, size_t length, VertexShader** out);
  HRESULT CreatePixelShader(const void* bytecode, size_t length, PixelShader** out);
  HRESULT CreateBlendState(const BlendDesc& desc, BlendState** out);
  HRESULT CreateDepthStencilState(const DepthStencilDesc& desc, DepthStencilState** out);
  HRESULT CreateRasterizerState(const RasterizerDesc& desc, RasterizerState** out);
  HRESULT CreateSamplerState(const SamplerDesc& desc, SamplerState** out);
  // The texture that stands for the default framebuffer of the GL context (a
  // window's back buffer) at the given size; a render-target view of it draws
  // into the window. Its size follows the window: make a new one on resize.
  HRESULT CreateBackBuffer(uint32_t width, uint32_t height, Texture2D** out);
  // The immediate context with a reference added.
  void GetImmediateContext(Context** out);
  // S_OK while the device works.
  HRESULT GetDeviceRemovedReason() const;

 private:
  explicit Device(DeviceCore* core);
  ~Device() override;
  Context* m_context;
  friend HRESULT CreateDevice(Device**, Context**);
  friend HRESULT CreateDeviceOnCurrentContext(Device**, Context**);
  friend class Context;
};

struct ContextState;

class Context : public Object {
 public:
  void ClearRenderTargetView(RenderTargetView* view, const float rgba[4]);
  void ClearDepthStencilView(DepthStencilView* view, uint32_t flags, float depth, uint8_t stencil);
  void RSSetViewports(uint32_t count, const Viewport* viewports);
  void RSSetScissorRects(uint32_t count, const Rect* rects);
  void OMSetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depth);
  void PSSetShaderResources(uint32_t start, uint32_t count, ShaderResourceView* const* views);
  void PSSetSamplers(uint32_t start, uint32_t count, SamplerState* const* samplers);
  HRESULT Map(Resource* resource, uint32_t subresource, MapType type, uint32_t flags, MappedSubresource* out);
  void Unmap(Resource* resource, uint32_t subresource);
  // Buffers: the box's left and right are the byte range (null: all).
  // Textures: the box is the pixel rectangle (null: all), rows rowPitch apart.
  void UpdateSubresource(Resource* dest, uint32_t subresource, const Box* box, const void* data, uint32_t rowPitch, uint32_t depthPitch);
  void UpdateSubresource1(Resource* dest, uint32_t subresource, const Box* box, const void* data, uint32_t rowPitch, uint32_t depthPitch, uint32_t flags);
  // Texture to texture or texture to staging texture (the read-back path).
  void CopySubresourceRegion(Resource* dest, uint32_t destSubresource, uint32_t dx, uint32_t dy, uint32_t dz, Resource* src, uint32_t srcSubresource, const Box* srcBox);
  void IASetVertexBuffers(uint32_t start, uint32_t count, Buffer* const* buffers, const uint32_t* strides, const uint32_t* offsets);
  // The index buffer of DrawIndexed: 16- or 32-bit indices (R16_UInt,
  // R32_UInt) from offset bytes into buffer.
  void IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset);
  void IASetInputLayout(InputLayout* layout);
  void IASetPrimitiveTopology(Topology topology);
  void VSSetShader(VertexShader* shader);
  void PSSetShader(PixelShader* shader);
  void VSSetConstantBuffers(uint32_t start, uint32_t count, Buffer* const* buffers);
  void PSSetConstantBuffers(uint32_t start, uint32_t count, Buffer* const* buffers);
  void OMSetBlendState(BlendState* state, const float factor[4], uint32_t sampleMask);
  void OMSetDepthStencilState(DepthStencilState* state, uint32_t stencilRef);
  void RSSetState(RasterizerState* state);
  void Draw(uint32_t vertexCount, uint32_t startVertex);
  // Draws indexCount indices from startIndex of the bound index buffer. There
  // is no base vertex (OpenGL ES 3.0 has none): the vertex stream's offset
  // places the vertices that index 0 names.
  void DrawIndexed(uint32_t indexCount, uint32_t startIndex);
  // Drops every binding (references released) and returns to the start state.
  void ClearState();
  // Waits until the GL work so far is done (for hosts and tests that time it).
  void Finish();
  // Number of Draw and DrawIndexed calls that reached OpenGL since the
  // context was made.
  uint64_t DrawCount() const;
  // Number of render-target and depth-stencil clears, and of copies from a
  // texture into another (read-backs into staging textures not counted),
  // since the context was made. With DrawCount they count the passes over
  // the targets: a frame's full-surface passes are told apart by them.
  uint64_t ClearCount() const;
  uint64_t CopyCount() const;
  // The topology and vertex (or index) count of the last draw that reached
  // OpenGL.
  Topology LastDrawTopology() const;
  uint32_t LastDrawVertexCount() const;
  // For a window host that keeps its own surface: draws texture into the
  // window's framebuffer (width x height pixels), turned so that the picture
  // appears as a phone held in the given orientation (1 landscape-left, 2
  // landscape-right, 4 portrait, 8 portrait upside down) shows it upright,
  // as large as fits with its aspect kept (ShownRect) and black bars beside
  // it. The recorded state is left as it was and reaches OpenGL again at the
  // next draw; the window's buffers are swapped by the host. A back buffer
  // (CreateBackBuffer) is the window's picture already: nothing is drawn.
  void DrawToWindow(Texture2D* texture, uint32_t width, uint32_t height, int32_t orientation);

 private:
  explicit Context(DeviceCore* core);
  ~Context() override;
  void ApplyForDraw();
  bool ApplyFramebuffer();
  void BindReadFramebuffer(Texture2D* t);
  void BlitToWindow(Texture2D* texture, uint32_t width, uint32_t height);
  void CopyFromWindow(const Texture2D* window, Texture2D* d, uint32_t dx, uint32_t dy, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h);
  int32_t BoundSlotOf(const RenderTargetView* view) const;
  ContextState* m_s;
  friend class Device;
  friend struct DeviceCore;
  friend HRESULT CreateDevice(Device**, Context**);
  friend HRESULT CreateDeviceOnCurrentContext(Device**, Context**);
};

// A headless device: its own OpenGL ES 3 context through EGL (surfaceless
// where the driver offers it, else a 1 x 1 pbuffer), made current on the
// calling thread. Fails (E_FAIL, with the reason on the message sink) when no
// EGL display or context can be had.
HRESULT CreateDevice(Device** device, Context** context);
// A device over the OpenGL ES 3 context that the host has made current on this
// thread (the window host); the host keeps owning that context.
HRESULT CreateDeviceOnCurrentContext(Device** device, Context** context);
// Whether an EGL display can be opened at all (tests skip without one).
bool HasDisplay();

// Where the device's messages (compile logs, EGL failures) go; null drops them.
using MessageSink = void (*)(const char* text);
void SetMessageSink(MessageSink sink);

// Where DrawToWindow puts a surface of surfaceW x surfaceH shown in
// orientation, in a window of windowW x windowH: the largest rectangle with
// the shown picture's aspect, centred (x, y from the window's top-left).
struct WindowRect {
  int32_t x, y, w, h;
};
WindowRect ShownRect(uint32_t surfaceW, uint32_t surfaceH, int32_t orientation, uint32_t windowW, uint32_t windowH);

// Reads a rectangle of a texture (render target or sampled) into rgba as
// R, G, B, A bytes, rows top to bottom, w x 4 bytes each, through a staging
// copy. Returns false when the rectangle leaves the texture.
bool ReadPixelsRGBA(Device* device, Context* context, Texture2D* texture, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* rgba);

}  // namespace gpu
