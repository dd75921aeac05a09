// The immediate context: bindings are recorded (with a reference held, as the
// platform's context does) and reach OpenGL at the next draw; clears, uploads,
// maps and copies act at once.
//
// Orientation: Direct3D puts row 0 of a target at the top and clips depth to
// 0..1. Here a texture's row 0 is GL row 0, and drawing into a texture turns
// the picture upside down in the vertex stage (the flip uniform of the shader
// wrapper), so that row 0 of every texture is the top row in both worlds and
// read-back needs no turning. The window's framebuffer is drawn unturned.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "port/gpu/GpuInternal.h"

namespace gpu {

namespace {

// The new object gains its reference before the old one loses its own. When slot and value are the
// same object and the slot holds the last reference, the other order would destroy it before it is
// stored again. A null value just empties the slot, which is how ClearState drops bindings.
template <typename T>
void Hold(T*& slot, T* value) {
  if (value != nullptr) value->AddRef();
  if (slot != nullptr) slot->Release();
  slot = value;
}

// Works for the colour and the alpha factors alike: OpenGL takes the alpha component of a colour
// factor such as GL_SRC_COLOR or GL_CONSTANT_COLOR when it stands in the alpha position, so no
// separate alpha table is needed.
GLenum BlendToGL(Blend b) {
  switch (b) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    case Blend::BlendFactor: return GL_CONSTANT_COLOR;
    case Blend::InvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ZERO;  // no second source on OpenGL ES 3
  }
}

// Min and Max ignore the blend factors in OpenGL, so the factors that ApplyForDraw sets beside
// them have no effect. A value outside the list falls back to addition, the operation of the
// default state.
GLenum BlendOpToGL(BlendOp op) {
  switch (op) {
    case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min: return GL_MIN;
    case BlendOp::Max: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum ComparisonToGL(Comparison c) {
  switch (c) {
    case Comparison::Never: return GL_NEVER;
    case Comparison::Less: return GL_LESS;
    case Comparison::Equal: return GL_EQUAL;
    case Comparison::LessEqual: return GL_LEQUAL;
    case Comparison::Greater: return GL_GREATER;
    case Comparison::NotEqual: return GL_NOTEQUAL;
    case Comparison::GreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// The names cross over here: OpenGL's plain GL_INCR and GL_DECR stop at the ends of the range, so
// they serve the saturating operations, while the wrapping ones need the _WRAP forms. A stencil
// value of 255 stays 255 under IncrSat and becomes 0 under Incr.
GLenum StencilOpToGL(StencilOp op) {
  switch (op) {
    case StencilOp::Zero: return GL_ZERO;
    case StencilOp::Replace: return GL_REPLACE;
    case StencilOp::IncrSat: return GL_INCR;
    case StencilOp::DecrSat: return GL_DECR;
    case StencilOp::Invert: return GL_INVERT;
    case StencilOp::Incr: return GL_INCR_WRAP;
    case StencilOp::Decr: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// The platform's defaults for a null state object, made once.
const BlendDesc kDefaultBlend = [] {
  BlendDesc d{};
  for (RenderTargetBlendDesc& rt : d.renderTarget) {
    rt = {false, false, Blend::One, Blend::Zero, BlendOp::Add, Blend::One, Blend::Zero, BlendOp::Add, 0, COLOR_WRITE_ALL};
  }
  return d;
}();
constexpr DepthStencilOpDesc kDefaultStencilOp = {StencilOp::Keep, StencilOp::Keep, StencilOp::Keep, Comparison::Always};
constexpr DepthStencilDesc kDefaultDepthStencil = {true, DepthWriteMask::All, Comparison::Less, false, 0xFF, 0xFF, kDefaultStencilOp, kDefaultStencilOp};
// A null rasterizer state culls back faces, with clockwise triangles as the front, and leaves the
// scissor test off, so a recorded scissor rectangle has no effect until a state enables it.
constexpr RasterizerDesc kDefaultRasterizer = {FillMode::Solid, CullMode::Back, false, 0, 0.0f, 0.0f, true, false, false, false, 0};

// Half away from zero, held at the ends of the integer range (NaN gives 0):
// a viewport made from game numbers may lie anywhere.
int32_t RoundToInt(float f) {
  // 2.5 becomes 3 and -2.5 becomes -3, since the cast below drops the fraction. The range tests
  // must come before that cast, because converting a float outside the integer range is undefined.
  // NaN fails the first test and also the "greater than" of the second, which is why that one is
  // written negated.
  const float r = f >= 0 ? f + 0.5f : f - 0.5f;
  if (r >= 2147483648.0f) return INT32_MAX;
  if (!(r > -2147483648.0f)) return std::isnan(r) ? 0 : INT32_MIN;
  return static_cast<int32_t>(r);
}

// A difference of two integers, held at the ends of the integer range.
int32_t Difference(int64_t a, int64_t b) { return static_cast<int32_t>(std::clamp<int64_t>(a - b, INT32_MIN, INT32_MAX)); }

}  // namespace

// Calls OpenGL without MakeCurrent, so the GL context must be current already. The vertex array
// made here stays bound for the context's draws: it holds the attribute setup and the element
// buffer binding, and DrawToWindow must bind it again after using its own.
Context::Context(DeviceCore* core) : Object(core), m_s(new ContextState) {
  glGenVertexArrays(1, &m_s->vao);
  glBindVertexArray(m_s->vao);
  glGenBuffers(1, &m_s->lineIndexBuffer);
}

Context::~Context() {
  // The references must go while m_s still exists, and before the GL objects below are deleted.
  // ClearState releases each recorded object, which may destroy it if this was its last holder.
  ClearState();
  glDeleteBuffers(1, &m_s->lineIndexBuffer);
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &m_s->vao);
  delete m_s;
}

// Empties every slot through Hold and marks everything dirty, so the next draw states the whole
// setup to OpenGL again. With no target, shaders or topology recorded, draws do nothing until the
// caller has set them anew. The draw, clear and copy counters keep running. The enabledAttribs
// mask is also kept, since it tells which attribute arrays OpenGL still has switched on.
void Context::ClearState() {
  ContextState& s = *m_s;
  for (auto& v : s.rtv) Hold<RenderTargetView>(v, nullptr);
  Hold<DepthStencilView>(s.dsv, nullptr);
  for (auto& v : s.srv) Hold<ShaderResourceView>(v, nullptr);
  for (auto& v : s.sampler) Hold<SamplerState>(v, nullptr);
  Hold<Buffer>(s.vertexBuffer, nullptr);
  Hold<Buffer>(s.indexBuffer, nullptr);
  s.indexFormat = Format::Unknown;
  s.indexOffset = 0;
  Hold<InputLayout>(s.layout, nullptr);
  Hold<VertexShader>(s.vs, nullptr);
  Hold<PixelShader>(s.ps, nullptr);
  for (auto& b : s.vsConstants) Hold<Buffer>(b, nullptr);
  for (auto& b : s.psConstants) Hold<Buffer>(b, nullptr);
  Hold<BlendState>(s.blend, nullptr);
  Hold<DepthStencilState>(s.depthStencil, nullptr);
  Hold<RasterizerState>(s.rasterizer, nullptr);
  s.stride = s.offset = 0;
  s.topology = Topology::Undefined;
  s.viewport = {0, 0, 0, 0, 0, 1};
  s.scissor = {0, 0, 0, 0};
  s.stencilRef = 0;
  for (float& f : s.blendFactor) f = 1.0f;
  // The program is a cached result, not a held reference. Setting it to null together with
  // DIRTY_ALL makes ApplyForDraw look it up again from the shaders then bound.
  s.program = nullptr;
  s.dirty = DIRTY_ALL;
}

uint64_t Context::DrawCount() const { return m_s->draws; }
uint64_t Context::ClearCount() const { return m_s->clears; }
uint64_t Context::CopyCount() const { return m_s->copies; }
Topology Context::LastDrawTopology() const { return m_s->lastTopology; }
uint32_t Context::LastDrawVertexCount() const { return m_s->lastVertexCount; }

void Context::Finish() {
  m_core->MakeCurrent();
  glFinish();
}

// ---------------------------------------------------------------------------
// Recorded bindings

void Context::RSSetViewports(uint32_t count, const Viewport* viewports) {
  if (count == 0 || viewports == nullptr) return;
  // One viewport is kept, so further ones in the array are ignored. Its conversion waits for the
  // draw, because the GL position may depend on the height of the target bound by then.
  m_s->viewport = viewports[0];
  m_s->dirty |= DIRTY_VIEWPORT;
}

void Context::RSSetScissorRects(uint32_t count, const Rect* rects) {
  if (count == 0 || rects == nullptr) return;
  m_s->scissor = rects[0];
  // Shares the viewport's flag because both rectangles are turned with the same target height, and
  // ApplyForDraw sends them together.
  m_s->dirty |= DIRTY_VIEWPORT;
}

void Context::OMSetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depth) {
  for (uint32_t i = 0; i < kRenderTargetSlots; ++i) {
    // All slots are replaced on each call: those at or past count become empty, so a target of an
    // earlier call cannot linger in a higher slot.
    Hold<RenderTargetView>(m_s->rtv[i], (i < count && views != nullptr) ? views[i] : nullptr);
  }
  Hold<DepthStencilView>(m_s->dsv, depth);
  // The viewport and the raster state depend on the target too. A change between a texture and the
  // window changes the flip, which decides the front-face winding, and the target height places
  // the viewport and scissor in the window.
  m_s->dirty |= DIRTY_FRAMEBUFFER | DIRTY_VIEWPORT | DIRTY_RASTER;
}

void Context::PSSetShaderResources(uint32_t start, uint32_t count, ShaderResourceView* const* views) {
  m_core->MakeCurrent();
  // Textures are bound at once rather than at the next draw, so no dirty flag is set for them.
  // Slots past the end are skipped, and a null array or entry unbinds its unit. The active unit is
  // left at the last slot touched, so other code must choose its unit before binding a texture.
  for (uint32_t i = 0; i < count && start + i < kTextureSlots; ++i) {
    ShaderResourceView* v = views != nullptr ? views[i] : nullptr;
    Hold<ShaderResourceView>(m_s->srv[start + i], v);
    glActiveTexture(GL_TEXTURE0 + start + i);
    glBindTexture(GL_TEXTURE_2D, v != nullptr ? v->m_texture->m_name : 0);
  }
}

void Context::PSSetSamplers(uint32_t start, uint32_t count, SamplerState* const* samplers) {
  m_core->MakeCurrent();
  for (uint32_t i = 0; i < count && start + i < kSamplerSlots; ++i) {
    SamplerState* v = samplers != nullptr ? samplers[i] : nullptr;
    Hold<SamplerState>(m_s->sampler[start + i], v);
    glBindSampler(start + i, v != nullptr ? v->m_name : 0);
  }
}

void Context::IASetVertexBuffers(uint32_t start, uint32_t count, Buffer* const* buffers, const uint32_t* strides, const uint32_t* offsets) {
  if (start != 0 || count == 0) return;  // one input slot
  Hold<Buffer>(m_s->vertexBuffer, buffers != nullptr ? buffers[0] : nullptr);
  m_s->stride = strides != nullptr ? strides[0] : 0;
  m_s->offset = offsets != nullptr ? offsets[0] : 0;
  m_s->dirty |= DIRTY_INPUT;
}

void Context::IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset) {
  // No dirty flag is needed: DrawIndexed reads these three values and binds the buffer itself at
  // each call. The format is not checked here; one other than R16_UInt or R32_UInt makes
  // DrawIndexed return without drawing.
  Hold<Buffer>(m_s->indexBuffer, buffer);
  m_s->indexFormat = format;
  m_s->indexOffset = offset;
}

void Context::IASetInputLayout(InputLayout* layout) {
  // Setting the same layout again leaves the attribute pointers as they are. The pointer
  // comparison is sound because the slot holds a reference, so the address cannot have been reused
  // for another layout.
  if (layout == m_s->layout) return;
  Hold<InputLayout>(m_s->layout, layout);
  m_s->dirty |= DIRTY_INPUT;
}

void Context::IASetPrimitiveTopology(Topology topology) { m_s->topology = topology; }

void Context::VSSetShader(VertexShader* shader) {
  if (shader == m_s->vs) return;
  Hold<VertexShader>(m_s->vs, shader);
  // The vertex shader supplies the list of inputs and the linked program supplies their locations,
  // so the attributes must be set up again along with the program.
  m_s->dirty |= DIRTY_PROGRAM | DIRTY_INPUT;
}

void Context::PSSetShader(PixelShader* shader) {
  if (shader == m_s->ps) return;
  Hold<PixelShader>(m_s->ps, shader);
  // Attribute locations belong to the linked pair of shaders. A new pixel shader means another
  // program, whose locations may differ even when the vertex shader stays.
  m_s->dirty |= DIRTY_PROGRAM | DIRTY_INPUT;
}

void Context::VSSetConstantBuffers(uint32_t start, uint32_t count, Buffer* const* buffers) {
  m_core->MakeCurrent();
  for (uint32_t i = 0; i < count && start + i < kConstantBufferSlots; ++i) {
    Buffer* b = buffers != nullptr ? buffers[i] : nullptr;
    Hold<Buffer>(m_s->vsConstants[start + i], b);
    glBindBufferBase(GL_UNIFORM_BUFFER, start + i, b != nullptr ? b->m_name : 0);
  }
}

void Context::PSSetConstantBuffers(uint32_t start, uint32_t count, Buffer* const* buffers) {
  m_core->MakeCurrent();
  for (uint32_t i = 0; i < count && start + i < kConstantBufferSlots; ++i) {
    Buffer* b = buffers != nullptr ? buffers[i] : nullptr;
    Hold<Buffer>(m_s->psConstants[start + i], b);
    // OpenGL has one row of uniform buffer binding points for all stages, while each stage here
    // counts its slots from 0. The base moves the pixel stage's blocks past the vertex stage's, so
    // slot 0 of both can hold different buffers.
    glBindBufferBase(GL_UNIFORM_BUFFER, kPixelBlockBase + start + i, b != nullptr ? b->m_name : 0);
  }
}

void Context::OMSetBlendState(BlendState* state, const float factor[4], uint32_t /*sampleMask*/) {
  Hold<BlendState>(m_s->blend, state);
  // A null factor means 1 in every channel, the same value ClearState sets. The factors are
  // copied, so the caller's array need not outlive the call.
  for (int i = 0; i < 4; ++i) m_s->blendFactor[i] = factor != nullptr ? factor[i] : 1.0f;
  m_s->dirty |= DIRTY_BLEND;
}

void Context::OMSetDepthStencilState(DepthStencilState* state, uint32_t stencilRef) {
  Hold<DepthStencilState>(m_s->depthStencil, state);
  m_s->stencilRef = stencilRef;
  m_s->dirty |= DIRTY_DEPTH;
}

void Context::RSSetState(RasterizerState* state) {
  Hold<RasterizerState>(m_s->rasterizer, state);
  m_s->dirty |= DIRTY_RASTER;
}

// ---------------------------------------------------------------------------
// Direct work

static GLuint ClearFramebuffer(GLuint* fbo, GLenum attachment, GLuint texture) {
  // The framebuffer is made once per view and kept in the view's field; later calls return the
  // name without binding it, so the caller must bind the result. The draw buffer choice is part of
  // the framebuffer object and needs setting just once. For a depth attachment it is GL_NONE,
  // since there is no colour buffer to write.
  if (*fbo == 0) {
    glGenFramebuffers(1, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, *fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, 0);
    const GLenum buffer = attachment == GL_COLOR_ATTACHMENT0 ? GL_COLOR_ATTACHMENT0 : GL_NONE;
    glDrawBuffers(1, &buffer);
  }
  return *fbo;
}

// A clear of a bound target goes through the framebuffer the draws use. A
// change of framebuffer ends the device's pass (a software device renders
// what it holds then and waits for it), so a clear through a framebuffer of
// its own would cost a pass of its own before the drawing that follows.
int32_t Context::BoundSlotOf(const RenderTargetView* view) const {
  for (uint32_t i = 0; i < kRenderTargetSlots; ++i) {
    // Views are compared, not their textures. A second view of a bound texture therefore gives -1,
    // and its clear takes the separate framebuffer.
    if (m_s->rtv[i] == view) return static_cast<int32_t>(i);
  }
  return -1;
}

void Context::ClearRenderTargetView(RenderTargetView* view, const float rgba[4]) {
  if (view == nullptr || rgba == nullptr) return;
  m_core->MakeCurrent();
  Texture2D* t = view->m_texture;
  const int32_t slot = BoundSlotOf(view);
  // The short way needs the draw framebuffer to be one of the device's own. ApplyFramebuffer
  // returns false when the first bound target is the window, for then the other recorded slots are
  // not attached to what is bound, and the clear falls through to the view's own framebuffer.
  if (slot >= 0 && t->m_name != 0 && !t->m_backBuffer && ApplyFramebuffer()) {
    // glClearBuffer obeys the scissor test and the colour mask, whereas a clear here must cover
    // the whole target in all channels. Both are overridden and then marked dirty, so the next
    // draw restores the recorded values. The framebuffer is the right one already and is not
    // marked.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearBufferfv(GL_COLOR, slot, rgba);
    m_s->dirty |= DIRTY_RASTER | DIRTY_BLEND;
    ++m_s->clears;
    return;
  }
  if (t->m_backBuffer) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  } else {
    if (t->m_name == 0) return;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, ClearFramebuffer(&view->m_clearFbo, GL_COLOR_ATTACHMENT0, t->m_name));
  }
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearBufferfv(GL_COLOR, 0, rgba);
  // Besides scissor and mask, the bound framebuffer has changed here, so the next draw must also
  // bind the recorded targets again.
  m_s->dirty |= DIRTY_FRAMEBUFFER | DIRTY_RASTER | DIRTY_BLEND;
  ++m_s->clears;
}

void Context::ClearDepthStencilView(DepthStencilView* view, uint32_t flags, float depth, uint8_t stencil) {
  if (view == nullptr || (flags & (CLEAR_DEPTH | CLEAR_STENCIL)) == 0) return;
  m_core->MakeCurrent();
  uint32_t dirty = DIRTY_RASTER | DIRTY_DEPTH;
  // The condition tries the framebuffer of the draws first. ApplyFramebuffer is reached only for
  // the bound view, and a false result means the window's framebuffer is in use, which does not
  // hold this depth texture.
  if (view != m_s->dsv || view->m_texture->m_name == 0 || !ApplyFramebuffer()) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, ClearFramebuffer(&view->m_clearFbo, GL_DEPTH_STENCIL_ATTACHMENT, view->m_texture->m_name));
    dirty |= DIRTY_FRAMEBUFFER;
  }
  glDisable(GL_SCISSOR_TEST);
  // Depth and stencil clears obey their write masks, so a recorded state that disables depth
  // writes would otherwise suppress the clear. DIRTY_DEPTH brings the recorded masks back at the
  // next draw.
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  if ((flags & CLEAR_DEPTH) && (flags & CLEAR_STENCIL)) {
    // Both parts go in one call when both are asked for. The single-part calls below leave the
    // other half of the packed depth-stencil value untouched.
    glClearBufferfi(GL_DEPTH_STENCIL, 0, depth, stencil);
  } else if (flags & CLEAR_DEPTH) {
    glClearBufferfv(GL_DEPTH, 0, &depth);
  } else {
    const GLint s = stencil;
    glClearBufferiv(GL_STENCIL, 0, &s);
  }
  m_s->dirty |= dirty;
  ++m_s->clears;
}

HRESULT Context::Map(Resource* resource, uint32_t subresource, MapType type, uint32_t /*flags*/, MappedSubresource* out) {
  if (resource == nullptr || out == nullptr || subresource != 0) return E_INVALIDARG;
  *out = {nullptr, 0, 0};
  m_core->MakeCurrent();
  if (resource->Kind() == ResourceKind::Buffer) {
    Buffer* b = static_cast<Buffer*>(resource);
    // A buffer can be mapped once at a time; m_mapped marks it as mapped until Unmap clears it.
    // The output was emptied above, so a caller that ignores the failure finds a null pointer
    // rather than an old one.
    if (b->m_mapped != nullptr) return E_INVALIDARG;
    GLbitfield access;
    if (type == MapType::WriteDiscard) {
      // The old contents are given up, which lets the driver hand out fresh memory instead of
      // waiting for draws that still read the previous data. The caller must therefore write all
      // the bytes that later draws will use.
      access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
    } else if (type == MapType::WriteNoOverwrite) {
      // The caller promises not to touch what earlier draws read.
      access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    } else {
      return E_INVALIDARG;  // buffers are written, never read back
    }
    if (b->m_desc.usage != Usage::Dynamic || !(b->m_desc.cpuAccessFlags & CPU_ACCESS_WRITE)) return E_INVALIDARG;
    // The copy target is used for mapping and uploads so that the vertex, element and uniform
    // buffer bindings set for drawing are not disturbed.
    glBindBuffer(GL_COPY_WRITE_BUFFER, b->m_name);
    void* p = glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, b->m_desc.byteWidth, access);
    if (p == nullptr) return E_FAIL;
    b->m_mapped = p;
    out->data = p;
    out->rowPitch = out->depthPitch = b->m_desc.byteWidth;
    return S_OK;
  }
  Texture2D* t = static_cast<Texture2D*>(resource);
  if (t->m_cpu == nullptr) return E_INVALIDARG;  // only staging textures map
  // Staging memory belongs to the texture and is handed out directly, with rows packed without
  // gaps. Nothing needs undoing afterwards, which is why Unmap ignores textures. The pointer is
  // valid as long as the texture lives.
  out->data = t->m_cpu;
  out->rowPitch = t->m_desc.width * Format_Size(t->m_desc.format);
  out->depthPitch = out->rowPitch * t->m_desc.height;
  return S_OK;
}

void Context::Unmap(Resource* resource, uint32_t subresource) {
  if (resource == nullptr || subresource != 0 || resource->Kind() != ResourceKind::Buffer) return;
  Buffer* b = static_cast<Buffer*>(resource);
  if (b->m_mapped == nullptr) return;
  m_core->MakeCurrent();
  glBindBuffer(GL_COPY_WRITE_BUFFER, b->m_name);
  glUnmapBuffer(GL_COPY_WRITE_BUFFER);
  b->m_mapped = nullptr;
}

void Context::UpdateSubresource(Resource* dest, uint32_t subresource, const Box* box, const void* data, uint32_t rowPitch, uint32_t depthPitch) {
  UpdateSubresource1(dest, subresource, box, data, rowPitch, depthPitch, 0);
}

void Context::UpdateSubresource1(Resource* dest, uint32_t subresource, const Box* box, const void* data, uint32_t rowPitch, uint32_t /*depthPitch*/,
                                 uint32_t /*flags*/) {
  if (dest == nullptr || data == nullptr || subresource != 0) return;
  m_core->MakeCurrent();
  if (dest->Kind() == ResourceKind::Buffer) {
    Buffer* b = static_cast<Buffer*>(dest);
    uint32_t begin = 0;
    uint32_t end = b->m_desc.byteWidth;
    if (box != nullptr) {
      begin = box->left;
      // The range is cut at the buffer's end. For a buffer of 256 bytes, a box from 240 to 300
      // writes the 16 bytes from 240 on, taken from the start of data; an empty or reversed range
      // writes nothing.
      end = box->right < end ? box->right : end;
    }
    if (begin >= end) return;
    glBindBuffer(GL_COPY_WRITE_BUFFER, b->m_name);
    glBufferSubData(GL_COPY_WRITE_BUFFER, begin, end - begin, data);
    return;
  }
  Texture2D* t = static_cast<Texture2D*>(dest);
  const uint32_t bpp = Format_Size(t->m_desc.format);
  uint32_t x0 = 0, y0 = 0, x1 = t->m_desc.width, y1 = t->m_desc.height;
  if (box != nullptr) {
    x0 = box->left;
    y0 = box->top;
    // Only the right and bottom edges are cut to the texture. The left and top stay as given, so
    // the first byte of data still belongs to the box's top-left pixel.
    x1 = box->right < x1 ? box->right : x1;
    y1 = box->bottom < y1 ? box->bottom : y1;
  }
  if (x0 >= x1 || y0 >= y1) return;
  const uint32_t w = x1 - x0, h = y1 - y0;
  // A pitch of 0 means rows without gaps. A smaller pitch than one row would make rows overlap in
  // the source, so such a call is dropped.
  if (rowPitch == 0) rowPitch = w * bpp;
  if (rowPitch < w * bpp) return;
  if (t->m_cpu != nullptr) {
    const size_t pitch = static_cast<size_t>(t->m_desc.width) * bpp;
    CopyRows(t->m_cpu + y0 * pitch + static_cast<size_t>(x0) * bpp, pitch, data, rowPitch, static_cast<size_t>(w) * bpp, h);
    return;
  }
  if (t->m_name == 0 || t->m_desc.format == Format::D24_UNorm_S8_UInt) return;
  GLenum fmt, type;
  Format_GLTransfer(t->m_desc.format, &fmt, &type);
  glActiveTexture(GL_TEXTURE0 + kScratchTextureUnit);
  glBindTexture(GL_TEXTURE_2D, t->m_name);
  // GL_UNPACK_ROW_LENGTH counts whole pixels. With 4 bytes a pixel, a pitch of 1024 becomes 256
  // and the rectangle goes up in one call; a pitch of 1022 cannot be expressed and goes row by row
  // below. The setting is global to the context, so it returns to 0 for later uploads.
  if (rowPitch % bpp == 0) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowPitch / bpp));
    glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, w, h, fmt, type, data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  } else {
    for (uint32_t r = 0; r < h; ++r) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0 + r, w, 1, fmt, type, static_cast<const uint8_t*>(data) + static_cast<size_t>(r) * rowPitch);
    }
  }
}

void Context::CopySubresourceRegion(Resource* dest, uint32_t destSubresource, uint32_t dx, uint32_t dy, uint32_t /*dz*/, Resource* src,
                                    uint32_t srcSubresource, const Box* srcBox) {
  if (dest == nullptr || src == nullptr || destSubresource != 0 || srcSubresource != 0) return;
  if (dest->Kind() != ResourceKind::Texture2D || src->Kind() != ResourceKind::Texture2D) return;
  Texture2D* d = static_cast<Texture2D*>(dest);
  Texture2D* s = static_cast<Texture2D*>(src);
  if ((s->m_name == 0 && !s->m_backBuffer) || s->m_desc.format == Format::D24_UNorm_S8_UInt) return;
  uint32_t x0 = 0, y0 = 0, x1 = s->m_desc.width, y1 = s->m_desc.height;
  if (srcBox != nullptr) {
    x0 = srcBox->left;
    y0 = srcBox->top;
    x1 = srcBox->right < x1 ? srcBox->right : x1;
    y1 = srcBox->bottom < y1 ? srcBox->bottom : y1;
  }
  // This check must come before the clipping below: with dx and dy inside the destination, the
  // unsigned subtractions cannot wrap. For a destination 100 wide, dx = 80 and w = 50, the width
  // is then cut to 20.
  if (x0 >= x1 || y0 >= y1 || dx >= d->m_desc.width || dy >= d->m_desc.height) return;
  uint32_t w = x1 - x0, h = y1 - y0;
  if (w > d->m_desc.width - dx) w = d->m_desc.width - dx;
  if (h > d->m_desc.height - dy) h = d->m_desc.height - dy;
  m_core->MakeCurrent();
  if (s->m_backBuffer) {
    CopyFromWindow(s, d, dx, dy, x0, y0, w, h);
    return;
  }
  BindReadFramebuffer(s);
  if (d->m_cpu != nullptr) {
    if (d->m_desc.format != Format::R8G8B8A8_UNorm) return;
    // The row length makes glReadPixels step by the staging texture's full width, so a narrower
    // rectangle lands in its own columns and leaves the neighbours alone. Row 0 of a texture is
    // its top row already, so no turning is needed. This branch leaves the copy counter alone, as
    // a read-back is not a pass over a target.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(d->m_desc.width));
    glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, d->m_cpu + (static_cast<size_t>(dy) * d->m_desc.width + dx) * 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  } else if (d->m_name != 0) {
    glActiveTexture(GL_TEXTURE0 + kScratchTextureUnit);
    glBindTexture(GL_TEXTURE_2D, d->m_name);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, dx, dy, x0, y0, w, h);
    ++m_s->copies;
  }
}

// Binds the framebuffer that reads texture t, made on first use.
void Context::BindReadFramebuffer(Texture2D* t) {
  if (t->m_readFbo == 0) {
    glGenFramebuffers(1, &t->m_readFbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t->m_readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->m_name, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t->m_readFbo);
}

// A copy out of the window's back buffer, whose rows run from the bottom:
// (x0, y0) counts from its top-left like every other texture's, and the rows
// are turned on the way so that the destination holds them top row first.
void Context::CopyFromWindow(const Texture2D* window, Texture2D* d, uint32_t dx, uint32_t dy, uint32_t x0, uint32_t y0, uint32_t w,
                             uint32_t h) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // The lowest row of the rectangle, counted from the window's bottom. In a window 600 high, y0 =
  // 100 and h = 200 cover rows 100 to 299 from the top, which begin at GL row 600 - 300 = 300.
  const GLint bottom = static_cast<GLint>(window->m_desc.height) - static_cast<GLint>(y0 + h);
  if (d->m_cpu != nullptr) {
    if (d->m_desc.format != Format::R8G8B8A8_UNorm) return;
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
    glReadPixels(static_cast<GLint>(x0), bottom, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    for (uint32_t r = 0; r < h; ++r) {
      // glReadPixels delivers the lowest row first, so the rows are taken in reverse: with h = 3,
      // destination row dy receives row 2 of the buffer, the topmost one.
      std::memcpy(d->m_cpu + (static_cast<size_t>(dy + r) * d->m_desc.width + dx) * 4, rows.data() + static_cast<size_t>(h - 1 - r) * rowBytes,
                  rowBytes);
    }
  } else if (d->m_name != 0) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d->m_name, 0);
    const GLenum buffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &buffer);
    // A blit obeys the scissor test of the draw framebuffer, so a scissor left from drawing would
    // cut the copy. The dirty flags set below bring the scissor and the targets back.
    glDisable(GL_SCISSOR_TEST);
    // The turn is made by giving the destination's y range backwards, from dy + h to dy: the
    // lowest source row goes to the last destination row. Source and destination have the same
    // size, so nearest sampling copies pixels exactly.
    glBlitFramebuffer(static_cast<GLint>(x0), bottom, static_cast<GLint>(x0 + w), bottom + static_cast<GLint>(h), static_cast<GLint>(dx),
                      static_cast<GLint>(dy + h), static_cast<GLint>(dx + w), static_cast<GLint>(dy), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    m_s->dirty |= DIRTY_FRAMEBUFFER | DIRTY_RASTER;
    ++m_s->copies;
  }
}

// ---------------------------------------------------------------------------
// Drawing

// Binds the framebuffer of the recorded targets when they changed; true when
// that is a framebuffer of the layer's own (not the window's, not none).
bool Context::ApplyFramebuffer() {
  ContextState& s = *m_s;
  if (s.dirty & DIRTY_FRAMEBUFFER) {
    // The flag is cleared here and not at the end of a draw because clears call this method too.
    // Code that binds another draw framebuffer afterwards must set it again.
    s.dirty &= ~DIRTY_FRAMEBUFFER;
    RenderTargetView* first = nullptr;
    for (RenderTargetView* v : s.rtv) {
      if (first == nullptr && v != nullptr) first = v;
    }
    // The first filled slot decides. If it is the window's back buffer, drawing goes to
    // framebuffer 0 and the recorded depth view and other targets are not attached. Otherwise a
    // back buffer in a later slot is left out, as it has no texture to attach.
    if (first != nullptr && first->m_texture->m_backBuffer) {
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      s.flipped = false;
      s.targetHeight = static_cast<int32_t>(first->m_texture->m_desc.height);
      s.drawable = true;
    } else if (first != nullptr || s.dsv != nullptr) {
      RenderTargetView* views[kRenderTargetSlots];
      for (uint32_t i = 0; i < kRenderTargetSlots; ++i) {
        views[i] = (s.rtv[i] != nullptr && !s.rtv[i]->m_texture->m_backBuffer) ? s.rtv[i] : nullptr;
      }
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_core->GetFramebuffer(views, s.dsv));
      s.flipped = true;
      // With depth alone bound, the height comes from the depth texture, so a pass without colour
      // targets can still be drawn.
      s.targetHeight = static_cast<int32_t>((first != nullptr ? first->m_texture : s.dsv->m_texture)->m_desc.height);
      s.drawable = true;
    } else {
      s.drawable = false;
    }
  }
  return s.drawable && s.flipped;
}

// Brings OpenGL up to the recorded state, group by group, for Draw and DrawIndexed, which have
// made the context current. The framebuffer comes first because it settles flipped and
// targetHeight, used by the viewport and the winding; the program comes before the inputs, which
// need its locations. It reports through s.drawable and s.program, which the callers must check
// before drawing.
void Context::ApplyForDraw() {
  ContextState& s = *m_s;
  ApplyFramebuffer();
  // Without a target the other dirty flags stay set, so changes recorded meanwhile are not lost
  // and reach OpenGL at the first draw that has one.
  if (!s.drawable) return;
  if (s.dirty & DIRTY_VIEWPORT) {
    const Viewport& v = s.viewport;
    const int32_t x = RoundToInt(v.topLeftX), y = RoundToInt(v.topLeftY);
    const int32_t w = RoundToInt(v.width), h = RoundToInt(v.height);
    // In a texture the recorded y is used as it is, because the flip in the vertex stage already
    // puts row 0 at the top. In the window it is counted from the bottom: for a target 600 high, y
    // = 100 and height 200 give 600 - 300 = 300. Negative sizes become 0, since OpenGL rejects
    // them and would keep the old viewport.
    glViewport(x, s.flipped ? y : Difference(s.targetHeight, int64_t(y) + h), w > 0 ? w : 0, h > 0 ? h : 0);
    glDepthRangef(v.minDepth, v.maxDepth);
    const Rect& r = s.scissor;
    const int32_t sw = Difference(r.right, r.left), sh = Difference(r.bottom, r.top);
    glScissor(r.left, s.flipped ? r.top : Difference(s.targetHeight, r.bottom), sw > 0 ? sw : 0, sh > 0 ? sh : 0);
  }
  if (s.dirty & DIRTY_RASTER) {
    const RasterizerDesc& d = s.rasterizer != nullptr ? s.rasterizer->m_desc : kDefaultRasterizer;
    if (d.cullMode == CullMode::None) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      glCullFace(d.cullMode == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    // Drawing into a texture turns y over, which turns the winding over too.
    const bool frontIsGLCounterClockwise = d.frontCounterClockwise != s.flipped;
    glFrontFace(frontIsGLCounterClockwise ? GL_CCW : GL_CW);
    if (d.scissorEnable) {
      glEnable(GL_SCISSOR_TEST);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    if (d.depthBias != 0 || d.slopeScaledDepthBias != 0.0f) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(d.slopeScaledDepthBias, static_cast<float>(d.depthBias));
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
  }
  if (s.dirty & DIRTY_BLEND) {
    const BlendDesc& d = s.blend != nullptr ? s.blend->m_desc : kDefaultBlend;
    const RenderTargetBlendDesc& rt = d.renderTarget[0];
    if (rt.blendEnable) {
      glEnable(GL_BLEND);
    } else {
      glDisable(GL_BLEND);
    }
    glBlendFuncSeparate(BlendToGL(rt.srcBlend), BlendToGL(rt.destBlend), BlendToGL(rt.srcBlendAlpha), BlendToGL(rt.destBlendAlpha));
    glBlendEquationSeparate(BlendOpToGL(rt.blendOp), BlendOpToGL(rt.blendOpAlpha));
    const uint8_t m = rt.renderTargetWriteMask;
    glColorMask((m & COLOR_WRITE_RED) != 0, (m & COLOR_WRITE_GREEN) != 0, (m & COLOR_WRITE_BLUE) != 0, (m & COLOR_WRITE_ALPHA) != 0);
    glBlendColor(s.blendFactor[0], s.blendFactor[1], s.blendFactor[2], s.blendFactor[3]);
  }
  if (s.dirty & DIRTY_DEPTH) {
    const DepthStencilDesc& d = s.depthStencil != nullptr ? s.depthStencil->m_desc : kDefaultDepthStencil;
    if (d.depthEnable) {
      glEnable(GL_DEPTH_TEST);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(d.depthWriteMask == DepthWriteMask::All ? GL_TRUE : GL_FALSE);
    glDepthFunc(ComparisonToGL(d.depthFunc));
    if (d.stencilEnable) {
      glEnable(GL_STENCIL_TEST);
    } else {
      glDisable(GL_STENCIL_TEST);
    }
    // The reference is cut to 8 bits to match the stencil buffer: 0x1FF is used as 0xFF, where
    // OpenGL itself would clamp instead.
    const GLint ref = static_cast<GLint>(s.stencilRef & 0xFF);
    glStencilFuncSeparate(GL_FRONT, ComparisonToGL(d.frontFace.stencilFunc), ref, d.stencilReadMask);
    glStencilFuncSeparate(GL_BACK, ComparisonToGL(d.backFace.stencilFunc), ref, d.stencilReadMask);
    glStencilOpSeparate(GL_FRONT, StencilOpToGL(d.frontFace.stencilFailOp), StencilOpToGL(d.frontFace.stencilDepthFailOp),
                        StencilOpToGL(d.frontFace.stencilPassOp));
    glStencilOpSeparate(GL_BACK, StencilOpToGL(d.backFace.stencilFailOp), StencilOpToGL(d.backFace.stencilDepthFailOp),
                        StencilOpToGL(d.backFace.stencilPassOp));
    glStencilMask(d.stencilWriteMask);
  }
  if (s.dirty & DIRTY_PROGRAM) {
    s.program = nullptr;
    if (s.vs != nullptr && s.ps != nullptr) {
      Program* p = m_core->GetProgram(s.vs, s.ps);
      // A program name of 0 marks a pair that gave no usable program. s.program then stays null
      // and draws with this pair are skipped.
      if (p->name != 0) {
        glUseProgram(p->name);
        s.program = p;
      }
    }
  }
  if (s.program == nullptr) {
    // Clearing the flags loses nothing: the groups above have been sent, and a usable program can
    // come only after a shader change, which marks both program and inputs again.
    s.dirty = 0;
    return;
  }
  const float flip = s.flipped ? -1.0f : 1.0f;
  // A uniform's value belongs to its program, so each program remembers the flip it was last
  // given. The uniform is sent again only when the target kind has changed since that program's
  // last use.
  if (s.program->flip != flip) {
    glUniform1f(s.program->flipLocation, flip);
    s.program->flip = flip;
  }
  if (s.dirty & DIRTY_INPUT) {
    const std::vector<ShaderInput>& inputs = s.vs->m_info->inputs;
    uint32_t enabled = 0;
    // glVertexAttribPointer records the buffer bound at that moment, so the stream must be bound
    // before the loop, and a new buffer, stride or offset requires all pointers to be set again.
    if (s.vertexBuffer != nullptr) glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer->m_name);
    for (size_t i = 0; i < inputs.size(); ++i) {
      const GLint loc = s.program->attribLocation[i];
      // A negative location means the linked program does not use the input. The upper bound keeps
      // the location inside the 32-bit mask of enabled arrays.
      if (loc < 0 || loc >= 32) continue;
      const InputElement* e = nullptr;
      if (s.layout != nullptr && s.vertexBuffer != nullptr) {
        for (uint32_t k = 0; k < s.layout->m_count; ++k) {
          const InputElement& c = s.layout->m_elements[k];
          if (c.semanticIndex == inputs[i].semanticIndex && inputs[i].semantic == c.semantic) {
            e = &c;
            break;
          }
        }
      }
      if (e == nullptr) {
        glDisableVertexAttribArray(loc);
        glVertexAttrib4f(loc, 0.0f, 0.0f, 0.0f, 1.0f);
        continue;
      }
      // With a buffer bound, the pointer argument is a byte offset into it: the stream's offset
      // plus the element's. With a stream offset of 64 and an element at 12, the first vertex is
      // read from byte 76.
      const uintptr_t offset = static_cast<uintptr_t>(s.offset) + e->offset;
      const void* ptr = reinterpret_cast<const void*>(offset);
      const GLsizei stride = static_cast<GLsizei>(s.stride);
      switch (e->format) {
        case Format::R8G8B8A8_UNorm:
          glVertexAttribPointer(loc, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, ptr);
          break;
        case Format::R8G8B8A8_UInt:
          if (inputs[i].integer) {
            glVertexAttribIPointer(loc, 4, GL_UNSIGNED_BYTE, stride, ptr);
          } else {
            glVertexAttribPointer(loc, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, ptr);
          }
          break;
        default:
          // The remaining vertex formats are taken as 32-bit floats, so the component count is the
          // size over 4: R32G32B32_Float has 12 bytes and gives 3.
          glVertexAttribPointer(loc, static_cast<GLint>(Format_Size(e->format) / 4), GL_FLOAT, GL_FALSE, stride, ptr);
          break;
      }
      glEnableVertexAttribArray(loc);
      enabled |= 1u << loc;
    }
    // Switches off the arrays the previous program used and this one does not. Each step handles
    // the lowest set bit and removes it: with 1011 enabled before and 0010 now, stale is 1001, so
    // locations 0 and 3 are disabled.
    for (uint32_t stale = s.enabledAttribs & ~enabled; stale != 0; stale &= stale - 1) {
      glDisableVertexAttribArray(static_cast<GLuint>(__builtin_ctz(stale)));
    }
    s.enabledAttribs = enabled;
  }
  s.dirty = 0;
}

namespace {

// The OpenGL mode of a topology; false for one OpenGL cannot draw. (GL_POINTS
// is 0, the value of GL_NONE, so no mode value can stand for "none".)
bool TopologyToGL(Topology topology, GLenum* mode) {
  switch (topology) {
    case Topology::PointList: *mode = GL_POINTS; return true;
    case Topology::LineList: *mode = GL_LINES; return true;
    case Topology::LineStrip: *mode = GL_LINE_STRIP; return true;
    case Topology::TriangleList: *mode = GL_TRIANGLES; return true;
    case Topology::TriangleStrip: *mode = GL_TRIANGLE_STRIP; return true;
    default: return false;
  }
}

// OpenGL ES has no polygon mode: a wireframe draw of triangles draws the
// edges of each as lines. vertexOf(i) is the vertex of the i-th index of the
// draw (for an unindexed draw, i itself).
template <typename VertexOf>
void DrawEdges(ContextState& s, GLenum mode, uint32_t count, VertexOf vertexOf) {
  std::vector<GLuint>& idx = s.lineIndices;
  idx.clear();
  // A list uses three vertices for each triangle and drops an incomplete rest; a strip adds one
  // triangle with each vertex after the second. Six vertices give 2 triangles as a list and 4 as a
  // strip. The test for 3 keeps the unsigned subtraction from wrapping.
  const uint32_t triangles = mode == GL_TRIANGLES ? count / 3 : (count >= 3 ? count - 2 : 0);
  for (uint32_t t = 0; t < triangles; ++t) {
    const uint32_t first = mode == GL_TRIANGLES ? t * 3 : t;
    const GLuint a = vertexOf(first), b = vertexOf(first + 1), c = vertexOf(first + 2);
    const GLuint tri[6] = {a, b, b, c, c, a};
    idx.insert(idx.end(), tri, tri + 6);
  }
  if (idx.empty()) return;
  // This replaces the element buffer of the context's vertex array, which is why DrawIndexed binds
  // its own index buffer again at every solid draw. The index vector in the state is reused to
  // save an allocation per draw.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.lineIndexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(GLuint)), idx.data(), GL_STREAM_DRAW);
  glDrawElements(GL_LINES, static_cast<GLsizei>(idx.size()), GL_UNSIGNED_INT, nullptr);
}

// A null rasterizer state means solid fill. Points and lines are drawn as usual under wireframe,
// since they have no edges to extract.
bool IsWireframe(const ContextState& s, GLenum mode) {
  return s.rasterizer != nullptr && s.rasterizer->GetDesc().fillMode == FillMode::Wireframe && (mode == GL_TRIANGLES || mode == GL_TRIANGLE_STRIP);
}

}  // namespace

void Context::Draw(uint32_t vertexCount, uint32_t startVertex) {
  if (vertexCount == 0) return;
  m_core->MakeCurrent();
  ApplyForDraw();
  ContextState& s = *m_s;
  if (!s.drawable || s.program == nullptr) return;
  GLenum mode;
  if (!TopologyToGL(s.topology, &mode)) return;
  if (IsWireframe(s, mode)) {
    // The start vertex is built into the generated indices, because the line draw reads them as
    // absolute vertex numbers.
    DrawEdges(s, mode, vertexCount, [&](uint32_t i) { return static_cast<GLuint>(startVertex + i); });
  } else {
    glDrawArrays(mode, static_cast<GLint>(startVertex), static_cast<GLsizei>(vertexCount));
  }
  ++s.draws;
  s.lastTopology = s.topology;
  s.lastVertexCount = vertexCount;
}

void Context::DrawIndexed(uint32_t indexCount, uint32_t startIndex) {
  ContextState& s = *m_s;
  Buffer* const indices = s.indexBuffer;
  if (indexCount == 0 || indices == nullptr) return;
  const uint32_t size = s.indexFormat == Format::R16_UInt ? 2 : s.indexFormat == Format::R32_UInt ? 4 : 0;
  // The indices read must lie in the buffer.
  const uint64_t begin = uint64_t(s.indexOffset) + uint64_t(startIndex) * size;
  // The sums are made in 64 bits so that large arguments cannot wrap past the check. With 16-bit
  // indices, offset 12 and start index 6, reading begins at byte 24; 36 indices then need a buffer
  // of at least 96 bytes. An unknown format has size 0 and is refused here, before any GL call.
  if (size == 0 || begin + uint64_t(indexCount) * size > indices->GetDesc().byteWidth) return;
  m_core->MakeCurrent();
  ApplyForDraw();
  if (!s.drawable || s.program == nullptr) return;
  GLenum mode;
  if (!TopologyToGL(s.topology, &mode)) return;
  if (IsWireframe(s, mode)) {
    // The edges must be rebuilt from the index values, so they are read back from the buffer. The
    // mapping begins at the first index of the draw, so data[0] is already that index and neither
    // startIndex nor the offset is added again.
    glBindBuffer(GL_COPY_READ_BUFFER, indices->m_name);
    const void* data = glMapBufferRange(GL_COPY_READ_BUFFER, static_cast<GLintptr>(begin), static_cast<GLsizeiptr>(uint64_t(indexCount) * size),
                                        GL_MAP_READ_BIT);
    if (data == nullptr) return;
    if (size == 2) {
      DrawEdges(s, mode, indexCount, [&](uint32_t i) { return static_cast<GLuint>(static_cast<const uint16_t*>(data)[i]); });
    } else {
      DrawEdges(s, mode, indexCount, [&](uint32_t i) { return static_cast<GLuint>(static_cast<const uint32_t*>(data)[i]); });
    }
    // The unmapping comes after DrawEdges because the lambdas read the mapped memory while the
    // edge list is built.
    glBindBuffer(GL_COPY_READ_BUFFER, indices->m_name);
    glUnmapBuffer(GL_COPY_READ_BUFFER);
  } else {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->m_name);
    glDrawElements(mode, static_cast<GLsizei>(indexCount), size == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(begin)));
  }
  ++s.draws;
  s.lastTopology = s.topology;
  s.lastVertexCount = indexCount;
}

// ---------------------------------------------------------------------------
// A window host's surface onto the window

namespace {

// Makes its four corners from gl_VertexID, so no vertex buffer is needed: ids 0 to 3 give w =
// (0,0), (1,0), (0,1), (1,1), from the top-left to the bottom-right in strip order. The two map
// vectors turn each corner into the surface coordinate to sample there.
const char kWindowVertex[] =
    "#version 300 es\n"
    "uniform vec3 gpu_MapU;\n"
    "uniform vec3 gpu_MapV;\n"
    "out vec2 v_UV;\n"
    "void main() {\n"
    "    vec3 w = vec3(float(gl_VertexID & 1), float(gl_VertexID >> 1), 1.0);\n"
    "    v_UV = vec2(dot(gpu_MapU, w), dot(gpu_MapV, w));\n"
    "    gl_Position = vec4(w.x * 2.0 - 1.0, 1.0 - w.y * 2.0, 0.0, 1.0);\n"
    "}\n";
const char kWindowPixel[] =
    "#version 300 es\n"
    "precision highp float;\n"
    "uniform sampler2D gpu_Surface;\n"
    "in vec2 v_UV;\n"
    "out vec4 o_Colour;\n"
    "void main() { o_Colour = texture(gpu_Surface, v_UV); }\n";

bool MakeWindowProgram(DeviceCore* core) {
  // Built on first use and kept in the device core. On failure the name stays 0, so the next call
  // tries again.
  if (core->windowProgram != 0) return true;
  const GLuint vs = Gpu_CompileStage(GL_VERTEX_SHADER, kWindowVertex, -1, "window");
  const GLuint ps = Gpu_CompileStage(GL_FRAGMENT_SHADER, kWindowPixel, -1, "window");
  if (vs == 0 || ps == 0) {
    if (vs != 0) glDeleteShader(vs);
    if (ps != 0) glDeleteShader(ps);
    return false;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, ps);
  glLinkProgram(program);
  // The shaders are no longer needed on their own after linking; OpenGL keeps an attached shader
  // until its program is deleted, so this also covers the failed link below.
  glDeleteShader(vs);
  glDeleteShader(ps);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    Gpu_Message("gpu: window shaders do not link");
    glDeleteProgram(program);
    return false;
  }
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "gpu_Surface"), static_cast<GLint>(kScratchTextureUnit));
  core->windowMapLocation[0] = glGetUniformLocation(program, "gpu_MapU");
  core->windowMapLocation[1] = glGetUniformLocation(program, "gpu_MapV");
  core->windowProgram = program;
  // An empty vertex array of its own keeps the four-vertex draw free of the attribute arrays
  // enabled in the context's array.
  glGenVertexArrays(1, &core->windowVao);
  return true;
}

}  // namespace

WindowRect ShownRect(uint32_t surfaceW, uint32_t surfaceH, int32_t orientation, uint32_t windowW, uint32_t windowH) {
  // Turned a quarter, the picture's width is the surface's height.
  const bool turned = orientation == 1 || orientation == 2;
  const uint64_t pw = turned ? surfaceH : surfaceW;
  const uint64_t ph = turned ? surfaceW : surfaceH;
  // An empty surface or window would lead to a division by zero below, so the whole window is
  // returned instead.
  if (pw == 0 || ph == 0 || windowW == 0 || windowH == 0) return {0, 0, int32_t(windowW), int32_t(windowH)};
  WindowRect r{};
  // Compares the two aspects by cross products in 64 bits, without division or overflow. A surface
  // of 800 x 480 held upright in a 1000 x 1000 window gives 480000 <= 800000: full width, height
  // (480000 + 400) / 800 = 600 and y = 200. A surface of 480 x 800 takes the other branch and gets
  // width 600 and x = 200.
  if (uint64_t(windowW) * ph <= uint64_t(windowH) * pw) {
    // Bars above and below.
    r.w = int32_t(windowW);
    r.h = int32_t((uint64_t(windowW) * ph + pw / 2) / pw);
  } else {
    // Bars left and right.
    r.h = int32_t(windowH);
    r.w = int32_t((uint64_t(windowH) * pw + ph / 2) / ph);
  }
  r.x = (int32_t(windowW) - r.w) / 2;
  r.y = (int32_t(windowH) - r.h) / 2;
  return r;
}

void Context::DrawToWindow(Texture2D* texture, uint32_t width, uint32_t height, int32_t orientation) {
  // A frame drawn straight into the window's back buffer is there already.
  if (texture == nullptr || texture->m_backBuffer || texture->m_name == 0 || width == 0 || height == 0) return;
  m_core->MakeCurrent();
  // Any value other than the three turned ones counts as upright, so 4 and unknown values take the
  // plain blit, which needs no shader.
  if (orientation != 1 && orientation != 2 && orientation != 8) {
    BlitToWindow(texture, width, height);
    return;
  }
  if (!MakeWindowProgram(m_core)) return;
  // Window point (u, v), both 0..1 from the top-left, to surface point
  // (dot(mapU, (u, v, 1)), dot(mapV, (u, v, 1))): the turn a phone held in
  // that orientation undoes.
  float mapU[3] = {1, 0, 0}, mapV[3] = {0, 1, 0};
  switch (orientation) {
    case 1:
      // Surface u is window v, and surface v is 1 - window u. The window's top-left corner (0, 0)
      // thus shows the surface's bottom-left (0, 1), and its top-right (1, 0) shows the surface's
      // top-left (0, 0).
      mapU[0] = 0; mapU[1] = 1; mapU[2] = 0;
      mapV[0] = -1; mapV[1] = 0; mapV[2] = 1;
      break;
    case 2:
      // The opposite quarter turn: the window's top-left corner shows the surface's top-right (1,
      // 0).
      mapU[0] = 0; mapU[1] = -1; mapU[2] = 1;
      mapV[0] = 1; mapV[1] = 0; mapV[2] = 0;
      break;
    case 8:
      // A half turn: both coordinates run backwards, so the window's top-left corner shows the
      // surface's bottom-right (1, 1).
      mapU[0] = -1; mapU[1] = 0; mapU[2] = 1;
      mapV[0] = 0; mapV[1] = -1; mapV[2] = 1;
      break;
    default:
      break;
  }
  ContextState& s = *m_s;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // glClear obeys the scissor test, so it must be off for the bars to be cleared over the whole
  // window.
  glDisable(GL_SCISSOR_TEST);
  // The bars beside the picture are black.
  glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  const WindowRect shown = ShownRect(texture->GetDesc().width, texture->GetDesc().height, orientation, width, height);
  // GL counts rows from the bottom.
  glViewport(shown.x, static_cast<GLint>(height) - shown.y - shown.h, shown.w, shown.h);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glUseProgram(m_core->windowProgram);
  glUniform3fv(m_core->windowMapLocation[0], 1, mapU);
  glUniform3fv(m_core->windowMapLocation[1], 1, mapV);
  glActiveTexture(GL_TEXTURE0 + kScratchTextureUnit);
  glBindTexture(GL_TEXTURE_2D, texture->m_name);
  // A sampler object bound to the unit would override the texture's own filter and wrap settings,
  // so it is taken off for this draw.
  glBindSampler(kScratchTextureUnit, 0);
  glBindVertexArray(m_core->windowVao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  // Back to the context's own vertex array, sampler and recorded state.
  glBindVertexArray(s.vao);
  // Samplers and textures have no dirty flag, so ApplyForDraw would not bring them back. The
  // recorded ones of the borrowed unit are bound again by hand, while the other state follows
  // through DIRTY_ALL.
  SamplerState* sampler = s.sampler[kScratchTextureUnit];
  glBindSampler(kScratchTextureUnit, sampler != nullptr ? sampler->m_name : 0);
  ShaderResourceView* view = s.srv[kScratchTextureUnit];
  glBindTexture(GL_TEXTURE_2D, view != nullptr ? view->m_texture->m_name : 0);
  s.program = nullptr;
  s.dirty = DIRTY_ALL;
}

// The picture upright: one copy into the window, its rows turned (the
// window's run from the bottom), scaled only when the window is not of its
// size; only bars beside it are cleared.
void Context::BlitToWindow(Texture2D* texture, uint32_t width, uint32_t height) {
  const uint32_t tw = texture->m_desc.width, th = texture->m_desc.height;
  const WindowRect shown = ShownRect(tw, th, 4, width, height);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // When the picture fills the window exactly, the blit covers every pixel and the clear can be
  // left out.
  if (shown.x != 0 || shown.y != 0 || shown.w != int32_t(width) || shown.h != int32_t(height)) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  BindReadFramebuffer(texture);
  // The window's GL row where the picture's top edge lies. In a window 1000 high with y = 200 and
  // a shown height of 600, top is 800 and the blit runs down to 200, so row 0 of the texture ends
  // up at the top.
  const GLint top = static_cast<GLint>(height) - shown.y;
  // Without scaling, nearest sampling copies pixels exactly; a scaled picture is smoothed with
  // linear filtering.
  const bool same = uint32_t(shown.w) == tw && uint32_t(shown.h) == th;
  glBlitFramebuffer(0, 0, static_cast<GLint>(tw), static_cast<GLint>(th), shown.x, top, shown.x + shown.w, top - shown.h,
                    GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
  m_s->program = nullptr;
  m_s->dirty = DIRTY_ALL;
}

// ---------------------------------------------------------------------------

bool ReadPixelsRGBA(Device* device, Context* context, Texture2D* texture, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* rgba) {
  if (device == nullptr || context == nullptr || texture == nullptr || rgba == nullptr || w == 0 || h == 0) return false;
  const Texture2DDesc& td = texture->GetDesc();
  // Written as subtractions after x and y are known to lie inside, so a large w or h cannot wrap:
  // with a width of 100 and x = 90, a w above 10 is refused.
  if (x >= td.width || y >= td.height || w > td.width - x || h > td.height - y) return false;
  const Texture2DDesc desc = Texture2DDesc_Make(w, h, 0, Format::R8G8B8A8_UNorm, Usage::Staging, CPU_ACCESS_READ);
  Texture2D* staging = nullptr;
  if (Failed(device->CreateTexture2D(desc, nullptr, &staging))) return false;
  const Box box = {x, y, 0, x + w, y + h, 1};
  // The staging texture has the size of the rectangle, so the copy goes to its origin. For a back
  // buffer the copy also turns the rows, so the result runs top to bottom in either case.
  context->CopySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, &box);
  MappedSubresource mapped;
  const bool ok = !Failed(context->Map(staging, 0, MapType::Read, 0, &mapped));
  if (ok) {
    CopyRows(rgba, static_cast<size_t>(w) * 4, mapped.data, mapped.rowPitch, static_cast<size_t>(w) * 4, h);
    context->Unmap(staging, 0);
  }
  // Drops the reference that creation gave, whether or not the mapping worked; the mapped pointer
  // must not be used after this.
  staging->Release();
  return ok;
}

}  // namespace gpu
