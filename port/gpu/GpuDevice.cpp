// The device: the GL context holder, object lifetimes and creation of every
// object kind, and the EGL set-up of a headless device.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "port/gpu/GpuInternal.h"

namespace gpu {

namespace {
// While this is null, messages are dropped. It is one sink for the whole process, not one per
// device.
MessageSink s_sink = nullptr;
DeviceCore* s_current = nullptr;  // the core whose GL context is current here
}  // namespace

void SetMessageSink(MessageSink sink) { s_sink = sink; }

// The text is built in a fixed buffer, so a message longer than 2047 characters, such as a long
// shader log, is cut off there and still ends with a zero. The sink gets a pointer into this stack
// frame, which is gone once the call returns.
void Gpu_Message(const char* format, ...) {
  if (s_sink == nullptr) return;
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  s_sink(text);
}

// Bytes of one texel or vertex element. Zero marks a format without a size, and CreateTexture2D
// and CreateInputLayout refuse a description on that answer, so a new format needs its size here
// before either accepts it.
uint32_t Format_Size(Format format) {
  switch (format) {
    case Format::R32G32B32A32_Float: return 16;
    case Format::R32G32B32_Float: return 12;
    case Format::R32G32_Float: return 8;
    case Format::R8G8B8A8_UNorm:
    case Format::R8G8B8A8_UInt:
    case Format::R32_Float:
    case Format::R32_UInt:
    case Format::D24_UNorm_S8_UInt: return 4;
    case Format::B5G6R5_UNorm:
    case Format::R16_UInt: return 2;
    case Format::Unknown: break;
  }
  return 0;
}

// The sized format given to glTexStorage2D. Zero means no GL texture can be made of the format
// here, even though Format_Size may know it: R16_UInt has 2 bytes but no entry, so it works for a
// staging texture and is refused for any other usage.
GLenum Format_GLInternal(Format format) {
  switch (format) {
    case Format::R8G8B8A8_UNorm: return GL_RGBA8;
    case Format::B5G6R5_UNorm: return GL_RGB565;
    case Format::D24_UNorm_S8_UInt: return GL_DEPTH24_STENCIL8;
    case Format::R32G32B32A32_Float: return GL_RGBA32F;
    case Format::R32_Float: return GL_R32F;
    default: return 0;
  }
}

// The pair has to fit the internal format chosen by Format_GLInternal, because ES accepts only
// fixed combinations in glTexSubImage2D. Of the formats with an internal format, only
// R8G8B8A8_UNorm reaches the default, so a format added there needs a case here too.
void Format_GLTransfer(Format format, GLenum* fmt, GLenum* type) {
  switch (format) {
    case Format::B5G6R5_UNorm:
      // Red in the top five bits and blue in the low five, as the format says.
      *fmt = GL_RGB;
      *type = GL_UNSIGNED_SHORT_5_6_5;
      return;
    case Format::R32G32B32A32_Float:
      *fmt = GL_RGBA;
      *type = GL_FLOAT;
      return;
    case Format::R32_Float:
      *fmt = GL_RED;
      *type = GL_FLOAT;
      return;
    case Format::D24_UNorm_S8_UInt:
      *fmt = GL_DEPTH_STENCIL;
      *type = GL_UNSIGNED_INT_24_8;
      return;
    default:
      *fmt = GL_RGBA;
      *type = GL_UNSIGNED_BYTE;
      return;
  }
}

// ---------------------------------------------------------------------------
// The core

void DeviceCore::MakeCurrent() {
  // The test relies on the recorded core and does not ask EGL. Code that changes the EGL context
  // by another route must reset s_current, as PrepareCore does, or this returns early with the
  // wrong context current.
  if (s_current == this) return;
  // Without canSwitch there is no EGL context on record to return to, so only the record moves to
  // this core.
  if (canSwitch) {
    eglMakeCurrent(static_cast<EGLDisplay>(eglDisplay), static_cast<EGLSurface>(eglSurface),
                   static_cast<EGLSurface>(eglSurface), static_cast<EGLContext>(eglContext));
  }
  s_current = this;
}

// Every Object takes a reference in its constructor and gives it back in its destructor, so the
// part below the first line runs only after the last object of the device is gone. The GL names
// must be deleted before the context is destroyed, and the context must be current for that.
void DeviceCore::Release() {
  if (--refs != 0) return;
  MakeCurrent();
  for (Program* p : programs) {
    if (p->name != 0) glDeleteProgram(p->name);
    delete p;
  }
  for (FramebufferEntry& f : framebuffers) glDeleteFramebuffers(1, &f.name);
  if (windowProgram != 0) glDeleteProgram(windowProgram);
  if (windowVao != 0) glDeleteVertexArrays(1, &windowVao);
  programs.clear();
  framebuffers.clear();
  // A context supplied by the host is left alone, still current, with its surface and display as
  // they were.
  if (ownsContext) {
    EGLDisplay dpy = static_cast<EGLDisplay>(eglDisplay);
    // EGL puts off destroying a context or surface while it is current, so it is unbound first.
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (eglSurface != nullptr) eglDestroySurface(dpy, static_cast<EGLSurface>(eglSurface));
    eglDestroyContext(dpy, static_cast<EGLContext>(eglContext));
    // The display stays initialised: other devices of this process may use it,
    // and EGL counts no references on it.
  }
  // A later core could be allocated at this same address. With the old pointer left in place,
  // MakeCurrent would take it for the current one and skip the switch.
  if (s_current == this) s_current = nullptr;
  delete this;
}

// Called from the shader destructors. Drops every linked pair that has the serial on either side,
// since one shader can be part of several programs. The index advances only when nothing was
// erased, because erasing moves the next entry into position i.
void DeviceCore::PurgeShader(uint32_t serial) {
  for (size_t i = 0; i < programs.size();) {
    if (programs[i]->vsSerial == serial || programs[i]->psSerial == serial) {
      if (programs[i]->name != 0) glDeleteProgram(programs[i]->name);
      delete programs[i];
      programs.erase(programs.begin() + static_cast<ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  // The context may remember a Program that was just deleted, so the pointer is forgotten and the
  // dirty bits force a new lookup. The context is null once the device is destroyed, while shaders
  // may live longer than it.
  if (context != nullptr) {
    context->m_s->program = nullptr;
    context->m_s->dirty |= DIRTY_PROGRAM | DIRTY_INPUT;
  }
}

// Drops each cached framebuffer that has the view in any colour slot or in the depth slot. Empty
// slots hold 0 and serials start at 1, so a view does not match an empty slot.
void DeviceCore::PurgeView(uint32_t serial) {
  for (size_t i = 0; i < framebuffers.size();) {
    bool uses = false;
    for (uint32_t s : framebuffers[i].serials) uses = uses || s == serial;
    if (uses) {
      glDeleteFramebuffers(1, &framebuffers[i].name);
      framebuffers.erase(framebuffers.begin() + static_cast<ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  // Deleting the bound framebuffer makes GL fall back to framebuffer 0, so the binding has to be
  // set again before the next draw.
  if (context != nullptr) context->m_s->dirty |= DIRTY_FRAMEBUFFER;
}

// Finds or builds the framebuffer for a set of views. The key is made of serials and not pointers,
// since a new view may get the address of a freed one. A hit leaves the GL binding untouched while
// a miss leaves the new framebuffer bound for drawing, so the caller has to bind the returned name
// itself.
GLuint DeviceCore::GetFramebuffer(RenderTargetView* const* views, DepthStencilView* depth) {
  uint32_t key[kRenderTargetSlots + 1];
  for (uint32_t i = 0; i < kRenderTargetSlots; ++i) key[i] = views[i] != nullptr ? views[i]->m_serial : 0;
  key[kRenderTargetSlots] = depth != nullptr ? depth->m_serial : 0;
  for (const FramebufferEntry& f : framebuffers) {
    if (std::memcmp(f.serials, key, sizeof(key)) == 0) return f.name;
  }
  FramebufferEntry entry;
  std::memcpy(entry.serials, key, sizeof(key));
  glGenFramebuffers(1, &entry.name);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, entry.name);
  GLenum buffers[kRenderTargetSlots];
  for (uint32_t i = 0; i < kRenderTargetSlots; ++i) {
    // OpenGL ES allows entry i of the draw buffer list to be only GL_NONE or attachment i. Empty
    // slots therefore stay as gaps and are not closed up. A view whose texture has no GL name,
    // such as the back buffer, counts as empty too.
    buffers[i] = GL_NONE;
    if (views[i] != nullptr && views[i]->m_texture->m_name != 0) {
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, views[i]->m_texture->m_name, 0);
      buffers[i] = GL_COLOR_ATTACHMENT0 + i;
    }
  }
  if (depth != nullptr && depth->m_texture->m_name != 0) {
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depth->m_texture->m_name, 0);
  }
  glDrawBuffers(kRenderTargetSlots, buffers);
  const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
  // An incomplete framebuffer is reported but still cached and returned, so the message appears
  // when the entry is built and not at every draw.
  if (status != GL_FRAMEBUFFER_COMPLETE) Gpu_Message("gpu: framebuffer incomplete (0x%x)", status);
  // A small cache: the engine uses a handful of target combinations.
  if (framebuffers.size() >= 32) {
    // The entry built first goes, however recently it was used: with 32 in the list, the 33rd
    // combination drops the first. The new entry is not in the list yet, so it cannot be the one
    // removed.
    glDeleteFramebuffers(1, &framebuffers.front().name);
    framebuffers.erase(framebuffers.begin());
  }
  framebuffers.push_back(entry);
  return entry.name;
}

// Links a pair on first use and finds it by the two serials afterwards. Both shaders must be
// non-null. A pair that fails to link is cached as well, with name 0, so it is not linked again
// and reported again at each draw; callers have to check the name.
Program* DeviceCore::GetProgram(VertexShader* vs, PixelShader* ps) {
  for (Program* p : programs) {
    if (p->vsSerial == vs->m_serial && p->psSerial == ps->m_serial) return p;
  }
  Program* created = new Program;
  Program& p = *created;
  p.vsSerial = vs->m_serial;
  p.psSerial = ps->m_serial;
  // Linking sets uniforms to zero, so this matches what the flip uniform holds in a fresh program.
  p.flip = 0.0f;
  p.name = glCreateProgram();
  glAttachShader(p.name, vs->m_name);
  glAttachShader(p.name, ps->m_name);
  const std::vector<ShaderInput>& inputs = vs->m_info->inputs;
  // Input i gets attribute location i. This has to come before glLinkProgram, because a binding
  // takes effect only at the next link.
  for (size_t i = 0; i < inputs.size(); ++i) glBindAttribLocation(p.name, static_cast<GLuint>(i), inputs[i].name.c_str());
  glLinkProgram(p.name);
  GLint ok = 0;
  glGetProgramiv(p.name, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(p.name, sizeof(log) - 1, nullptr, log);
    Gpu_Message("gpu: shaders do not link: %s", log);
    glDeleteProgram(p.name);
    p.name = 0;
    p.flipLocation = -1;
  } else {
    for (const ShaderBinding& b : vs->m_info->blocks) {
      // A block the linker removed as unused has no index and is skipped. Vertex and pixel blocks
      // get separate ranges of binding points, so slot 0 of one stage does not collide with slot 0
      // of the other.
      const GLuint index = glGetUniformBlockIndex(p.name, b.name.c_str());
      if (index != GL_INVALID_INDEX && b.slot < kConstantBufferSlots) glUniformBlockBinding(p.name, index, b.slot);
    }
    for (const ShaderBinding& b : ps->m_info->blocks) {
      const GLuint index = glGetUniformBlockIndex(p.name, b.name.c_str());
      if (index != GL_INVALID_INDEX && b.slot < kConstantBufferSlots) glUniformBlockBinding(p.name, index, kPixelBlockBase + b.slot);
    }
    // glUniform1i writes to the program in use, so the new one must be current here. Each sampler
    // is pointed at the texture unit with its slot number; the program keeps these values, so once
    // after linking is enough.
    glUseProgram(p.name);
    for (const ShaderBinding& b : ps->m_info->samplers) {
      const GLint loc = glGetUniformLocation(p.name, b.name.c_str());
      if (loc >= 0 && b.slot < kTextureSlots) glUniform1i(loc, static_cast<GLint>(b.slot));
    }
    p.flipLocation = glGetUniformLocation(p.name, "gpu_FlipY");
    p.attribLocation.resize(inputs.size());
    // An input the linker dropped gets -1, which keeps the list parallel to the shader's inputs.
    for (size_t i = 0; i < inputs.size(); ++i) p.attribLocation[i] = glGetAttribLocation(p.name, inputs[i].name.c_str());
    if (context != nullptr) context->m_s->program = nullptr;  // glUseProgram above changed it
  }
  programs.push_back(created);
  return created;
}

// ---------------------------------------------------------------------------
// Objects

Object::Object(DeviceCore* core) : m_core(core) {
  if (m_core != nullptr) m_core->AddRef();
}

// The base destructor runs after the derived one, so the GL deletions in derived destructors
// happen while this object still holds the core and its context.
Object::~Object() {
  if (m_core != nullptr) m_core->Release();
}

uint32_t Object::AddRef() { return ++m_refs; }

uint32_t Object::Release() {
  const uint32_t left = --m_refs;
  if (left == 0) {
    // The destructors call glDelete functions without switching themselves. GL names are numbers
    // within a context, so with another device current they would delete that device's objects.
    if (m_core != nullptr) m_core->MakeCurrent();
    delete this;
  }
  return left;
}

// On success the caller gets a reference of its own to release. For another kind of resource the
// output is null and no reference is taken.
HRESULT Resource::QueryTexture2D(Texture2D** out) {
  if (out == nullptr) return E_INVALIDARG;
  if (m_kind != ResourceKind::Texture2D) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  *out = static_cast<Texture2D*>(this);
  return S_OK;
}

Buffer::~Buffer() {
  if (m_name != 0) glDeleteBuffers(1, &m_name);
}

// A staging texture has only its memory and a back buffer has neither memory nor a GL name, so
// each part is released only if it was made.
Texture2D::~Texture2D() {
  if (m_readFbo != 0) glDeleteFramebuffers(1, &m_readFbo);
  if (m_name != 0) glDeleteTextures(1, &m_name);
  delete[] m_cpu;
}

// The view keeps its texture alive, so releasing the texture right after making the view is
// allowed. It needs no serial, since neither cache in the core is keyed by shader resource views.
ShaderResourceView::ShaderResourceView(DeviceCore* core, Texture2D* texture) : Object(core), m_texture(texture) {
  m_texture->AddRef();
}
ShaderResourceView::~ShaderResourceView() { m_texture->Release(); }
void ShaderResourceView::GetResource(Resource** out) {
  m_texture->AddRef();
  *out = m_texture;
}

// The serial comes from the counter shared with depth views and shaders. It identifies this view
// in the framebuffer cache even after its address is reused.
RenderTargetView::RenderTargetView(DeviceCore* core, Texture2D* texture)
    : Object(core), m_texture(texture), m_serial(core->nextSerial++) {
  m_texture->AddRef();
}
RenderTargetView::~RenderTargetView() {
  // The cached framebuffers go before the texture reference, because GL keeps the storage of a
  // deleted texture for as long as a framebuffer has it attached.
  m_core->PurgeView(m_serial);
  if (m_clearFbo != 0) glDeleteFramebuffers(1, &m_clearFbo);
  m_texture->Release();
}
void RenderTargetView::GetResource(Resource** out) {
  m_texture->AddRef();
  *out = m_texture;
}

DepthStencilView::DepthStencilView(DeviceCore* core, Texture2D* texture)
    : Object(core), m_texture(texture), m_serial(core->nextSerial++) {
  m_texture->AddRef();
}
DepthStencilView::~DepthStencilView() {
  m_core->PurgeView(m_serial);
  if (m_clearFbo != 0) glDeleteFramebuffers(1, &m_clearFbo);
  m_texture->Release();
}
void DepthStencilView::GetResource(Resource** out) {
  m_texture->AddRef();
  *out = m_texture;
}

VertexShader::~VertexShader() {
  // Programs are deleted first: glDeleteShader only marks a shader while it is attached to a
  // program, and deleting the program detaches it.
  m_core->PurgeShader(m_serial);
  if (m_name != 0) glDeleteShader(m_name);
  delete m_info;
}

PixelShader::~PixelShader() {
  m_core->PurgeShader(m_serial);
  if (m_name != 0) glDeleteShader(m_name);
  delete m_info;
}

InputLayout::~InputLayout() { delete[] m_elements; }

SamplerState::~SamplerState() {
  if (m_name != 0) glDeleteSamplers(1, &m_name);
}

// ---------------------------------------------------------------------------
// Shared state objects: as on the device this layer stands in for, asking
// again for a description that has an object gives that object (one more
// reference). The renderer remakes a state object whenever its group
// changes, so the same few descriptions come back every frame. The device
// holds one reference to each until it goes away, for at most 4096 of a kind.

namespace {

// Reaching the limit does not make creation fail. Further descriptions get objects that are not
// shared and that go away with the last reference of their users.
constexpr size_t kSharedStateLimit = 4096;

// Compares whole descriptions one after another. A match is returned with a reference added for
// the caller, and null means the caller has to make the object.
template <typename State, typename Desc>
State* FindShared(const std::vector<State*>& cache, const Desc& desc) {
  for (State* state : cache) {
    if (state->GetDesc() == desc) {
      state->AddRef();
      return state;
    }
  }
  return nullptr;
}

// The reference that came with the new object passes to the caller, and the list adds one of its
// own. When the list is full the object is returned without that second one.
template <typename State>
State* KeepShared(std::vector<State*>& cache, State* made) {
  if (cache.size() < kSharedStateLimit) {
    made->AddRef();
    cache.push_back(made);
  }
  return made;
}

// Gives up only the references of the list, so a state the application still holds stays alive.
template <typename State>
void ReleaseShared(std::vector<State*>& cache) {
  for (State* state : cache) state->Release();
  cache.clear();
}

}  // namespace

// ---------------------------------------------------------------------------
// Device

Device::Device(DeviceCore* core) : Object(core), m_context(new Context(core)) { core->context = m_context; }

// The core's lists hold the shared states and each state holds the core, a cycle that has to be
// broken here or the core's count would not reach zero. The context pointer is cleared before the
// release, so shaders and views that outlive the device find null in PurgeShader and PurgeView
// instead of a dead context.
Device::~Device() {
  m_context->ClearState();
  ReleaseShared(m_core->blendStates);
  ReleaseShared(m_core->depthStencilStates);
  ReleaseShared(m_core->rasterizerStates);
  ReleaseShared(m_core->samplerStates);
  m_core->context = nullptr;
  m_context->Release();
}

void Device::GetImmediateContext(Context** out) {
  m_context->AddRef();
  *out = m_context;
}

// Removal is not tracked, so the answer is the same whatever the state of the GL context.
HRESULT Device::GetDeviceRemovedReason() const { return S_OK; }

HRESULT Device::CreateBuffer(const BufferDesc& desc, const SubresourceData* initial, Buffer** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  // The upper limit is 1 GiB inclusive, which still fits the signed size that glBufferData takes.
  if (desc.byteWidth == 0 || desc.byteWidth > 0x40000000u) return E_INVALIDARG;
  m_core->MakeCurrent();
  Buffer* b = new Buffer(m_core, desc);
  // One buffer has one target, so when several flags are set constant wins over index and index
  // over vertex.
  b->m_target = (desc.bindFlags & BIND_CONSTANT_BUFFER) ? GL_UNIFORM_BUFFER
                : (desc.bindFlags & BIND_INDEX_BUFFER) ? GL_ELEMENT_ARRAY_BUFFER
                                                       : GL_ARRAY_BUFFER;
  glGenBuffers(1, &b->m_name);
  // Element buffers belong to the vertex array object: go through the copy
  // target so the context's bindings stay as they are.
  glBindBuffer(GL_COPY_WRITE_BUFFER, b->m_name);
  // Without initial data GL gets a null pointer: the storage is allocated and its contents are
  // undefined.
  glBufferData(GL_COPY_WRITE_BUFFER, desc.byteWidth, initial != nullptr ? initial->sysMem : nullptr,
               desc.usage == Usage::Dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  // Releasing the object runs its destructor, which deletes the GL name as well.
  if (glGetError() == GL_OUT_OF_MEMORY) {
    b->Release();
    return E_OUTOFMEMORY;
  }
  *out = b;
  return S_OK;
}

HRESULT Device::CreateTexture2D(const Texture2DDesc& desc, const SubresourceData* initial, Texture2D** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (desc.width == 0 || desc.height == 0 || desc.width > 16384 || desc.height > 16384) return E_INVALIDARG;
  // Only single-level, single-layer, single-sample textures are made. A count of 0 passes these
  // tests just as 1 does.
  if (desc.mipLevels > 1 || desc.arraySize > 1 || desc.sampleDesc.count > 1) return E_INVALIDARG;
  const uint32_t bpp = Format_Size(desc.format);
  if (bpp == 0) return E_INVALIDARG;
  m_core->MakeCurrent();
  Texture2D* t = new Texture2D(m_core, desc);
  // Records what is really created, so a description that asked for 0 levels reads back as 1.
  t->m_desc.mipLevels = 1;
  t->m_desc.arraySize = 1;
  // A staging texture is plain zeroed memory with tightly packed rows and no GL object. The
  // product is computed in size_t because the largest case, 16384 x 16384 at 16 bytes, is
  // 4294967296 bytes and would wrap to 0 in 32 bits.
  if (desc.usage == Usage::Staging) {
    const size_t bytes = static_cast<size_t>(desc.width) * desc.height * bpp;
    t->m_cpu = new uint8_t[bytes]();
    if (initial != nullptr && initial->sysMem != nullptr) {
      const size_t rowBytes = static_cast<size_t>(desc.width) * bpp;
      // A pitch of 0 means the source rows follow each other without padding.
      CopyRows(t->m_cpu, rowBytes, initial->sysMem, initial->sysMemPitch != 0 ? initial->sysMemPitch : rowBytes, rowBytes, desc.height);
    }
    *out = t;
    return S_OK;
  }
  const GLenum internal = Format_GLInternal(desc.format);
  if (internal == 0) {
    t->Release();
    return E_INVALIDARG;
  }
  // The scratch unit stays active afterwards, so code that binds a texture for drawing has to
  // select its own unit first.
  glActiveTexture(GL_TEXTURE0 + kScratchTextureUnit);
  glGenTextures(1, &t->m_name);
  glBindTexture(GL_TEXTURE_2D, t->m_name);
  glTexStorage2D(GL_TEXTURE_2D, 1, internal, static_cast<GLsizei>(desc.width), static_cast<GLsizei>(desc.height));
  if (glGetError() != GL_NO_ERROR) {
    t->Release();
    return E_OUTOFMEMORY;
  }
  // Sampling without a sampler object: linear and clamped.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Initial data for a depth texture is passed over without an error.
  if (initial != nullptr && initial->sysMem != nullptr && desc.format != Format::D24_UNorm_S8_UInt) {
    GLenum fmt, type;
    Format_GLTransfer(desc.format, &fmt, &type);
    const uint32_t pitch = initial->sysMemPitch != 0 ? initial->sysMemPitch : desc.width * bpp;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL counts the row length in pixels, so the byte pitch is divided by the texel size. For 100
    // pixels of 4 bytes with a pitch of 512 this gives 128, and GL skips the 28 padding pixels of
    // each row. The pitch must be a multiple of the texel size, since the division drops a
    // remainder.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / bpp));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(desc.width), static_cast<GLsizei>(desc.height), fmt, type, initial->sysMem);
    // The row length is context state and would otherwise distort the next upload that relies on
    // tight rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  *out = t;
  return S_OK;
}

// Makes a texture object that stands for the window's framebuffer 0, with no GL texture behind it.
// Other code tells it apart by m_backBuffer and by the missing name.
HRESULT Device::CreateBackBuffer(uint32_t width, uint32_t height, Texture2D** out) {
  if (out == nullptr || width == 0 || height == 0) return E_INVALIDARG;
  Texture2D* t = new Texture2D(m_core, Texture2DDesc_Make(width, height, BIND_RENDER_TARGET));
  t->m_backBuffer = true;
  // The window's pixel format may have no alpha bits.
  m_core->MakeCurrent();
  // A failed query leaves the value as it is, so starting at 8 means alpha is assumed to be kept
  // when there is no window to ask.
  GLint bound = 0, alphaBits = 8;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(bound));
  // A context without a window has no back buffer to ask: the error goes.
  while (glGetError() != GL_NO_ERROR) {
  }
  t->m_keepsAlpha = alphaBits > 0;
  *out = t;
  return S_OK;
}

// Null covers both a missing resource and one of another kind, which lets the view functions test
// once.
static Texture2D* ViewTexture(Resource* resource) {
  if (resource == nullptr || resource->Kind() != ResourceKind::Texture2D) return nullptr;
  return static_cast<Texture2D*>(resource);
}

HRESULT Device::CreateShaderResourceView(Resource* resource, const ViewDesc* desc, ShaderResourceView** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  Texture2D* t = ViewTexture(resource);
  // A texture without a GL name, staging or back buffer, cannot be sampled and is refused.
  if (t == nullptr || t->m_name == 0 || !(t->m_desc.bindFlags & BIND_SHADER_RESOURCE)) return E_INVALIDARG;
  if (desc != nullptr && desc->mipSlice != 0) return E_INVALIDARG;
  *out = new ShaderResourceView(m_core, t);
  return S_OK;
}

HRESULT Device::CreateRenderTargetView(Resource* resource, const ViewDesc* desc, RenderTargetView** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  Texture2D* t = ViewTexture(resource);
  // The name is not tested here, unlike in the other two view functions: a back buffer has none
  // and still needs a render target view.
  if (t == nullptr || !(t->m_desc.bindFlags & BIND_RENDER_TARGET)) return E_INVALIDARG;
  if (t->m_desc.format == Format::D24_UNorm_S8_UInt) return E_INVALIDARG;
  if (desc != nullptr && desc->mipSlice != 0) return E_INVALIDARG;
  *out = new RenderTargetView(m_core, t);
  return S_OK;
}

HRESULT Device::CreateDepthStencilView(Resource* resource, const ViewDesc* desc, DepthStencilView** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  Texture2D* t = ViewTexture(resource);
  if (t == nullptr || t->m_name == 0 || !(t->m_desc.bindFlags & BIND_DEPTH_STENCIL) || t->m_desc.format != Format::D24_UNorm_S8_UInt) {
    return E_INVALIDARG;
  }
  if (desc != nullptr && desc->mipSlice != 0) return E_INVALIDARG;
  *out = new DepthStencilView(m_core, t);
  return S_OK;
}

// The bytecode only has to be present. It is not read, and the elements are not compared with the
// shader's inputs here.
HRESULT Device::CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* bytecode, size_t length, InputLayout** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if ((elements == nullptr && count != 0) || count > 32 || bytecode == nullptr || length == 0) return E_INVALIDARG;
  // All elements are checked before anything is allocated, so a refusal has nothing to undo. The
  // name must be shorter than the semantic array, which leaves room for the final zero in the copy
  // below.
  for (uint32_t i = 0; i < count; ++i) {
    if (elements[i].semanticName == nullptr || std::strlen(elements[i].semanticName) >= sizeof(InputElement::semantic)) return E_INVALIDARG;
    if (Format_Size(elements[i].format) == 0 || elements[i].inputSlot >= kVertexInputSlots) return E_INVALIDARG;
  }
  InputLayout* layout = new InputLayout(m_core);
  layout->m_count = count;
  layout->m_elements = new InputElement[count > 0 ? count : 1]();
  for (uint32_t i = 0; i < count; ++i) {
    InputElement& e = layout->m_elements[i];
    const char* name = elements[i].semanticName;
    size_t n = 0;
    // Upper case, to agree with the semantics recorded in ShaderInput: "color" becomes "COLOR", as
    // 'a' is 97 and 97 - 32 is 'A'. Other characters are copied unchanged.
    for (; name[n] != '\0'; ++n) e.semantic[n] = static_cast<char>((name[n] >= 'a' && name[n] <= 'z') ? name[n] - 32 : name[n]);
    e.semantic[n] = '\0';
    e.semanticIndex = elements[i].semanticIndex;
    e.format = elements[i].format;
    e.offset = elements[i].alignedByteOffset;
  }
  *out = layout;
  return S_OK;
}

GLuint Gpu_CompileStage(GLenum stage, const char* text, GLint length, const char* what) {
  const GLuint name = glCreateShader(stage);
  glShaderSource(name, 1, &text, &length);
  glCompileShader(name);
  GLint ok = 0;
  glGetShaderiv(name, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(name, sizeof(log) - 1, nullptr, log);
    Gpu_Message("gpu: %s shader does not compile: %s", what, log);
    glDeleteShader(name);
    return 0;
  }
  return name;
}

// The shader type selects the stage at compile time. The bytecode is GLSL text: E_INVALIDARG means
// Shader_Prepare refused it, E_FAIL that the GL compiler did. The info belongs to this function
// until the shader takes it over, hence the delete on both failure paths. The body is visible only
// in this source file, so its callers have to be here as well.
template <typename T>
HRESULT DeviceCore::CreateShader(const void* bytecode, size_t length, T** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  constexpr bool vertex = std::is_same_v<T, VertexShader>;
  const char* const what = vertex ? "vertex" : "pixel";
  ShaderInfo* info = new ShaderInfo;
  std::string error;
  if (!Shader_Prepare(static_cast<const char*>(bytecode), length, vertex, info, &error)) {
    Gpu_Message("gpu: %s shader refused: %s", what, error.c_str());
    delete info;
    return E_INVALIDARG;
  }
  MakeCurrent();
  const GLuint name = Gpu_CompileStage(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, info->text.c_str(), static_cast<GLint>(info->text.size()), what);
  if (name == 0) {
    delete info;
    return E_FAIL;
  }
  T* shader = new T(this);
  shader->m_name = name;
  shader->m_info = info;
  // The serial is the shader's key in the program cache; a shader made again from the same text
  // gets a new one and links its own programs.
  shader->m_serial = nextSerial++;
  *out = shader;
  return S_OK;
}

HRESULT Device::CreateVertexShader(const void* bytecode, size_t length, VertexShader** out) { return m_core->CreateShader(bytecode, length, out); }

HRESULT Device::CreatePixelShader(const void* bytecode, size_t length, PixelShader** out) { return m_core->CreateShader(bytecode, length, out); }

// Two calls with equal descriptions return the same pointer, each with its own reference to
// release.
HRESULT Device::CreateBlendState(const BlendDesc& desc, BlendState** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = FindShared(m_core->blendStates, desc);
  if (*out == nullptr) *out = KeepShared(m_core->blendStates, new BlendState(m_core, desc));
  return S_OK;
}

HRESULT Device::CreateDepthStencilState(const DepthStencilDesc& desc, DepthStencilState** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = FindShared(m_core->depthStencilStates, desc);
  if (*out == nullptr) *out = KeepShared(m_core->depthStencilStates, new DepthStencilState(m_core, desc));
  return S_OK;
}

HRESULT Device::CreateRasterizerState(const RasterizerDesc& desc, RasterizerState** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = FindShared(m_core->rasterizerStates, desc);
  if (*out == nullptr) *out = KeepShared(m_core->rasterizerStates, new RasterizerState(m_core, desc));
  return S_OK;
}

// MirrorOnce is treated like Mirror because ES 3.0 has no mode that mirrors a single time. The two
// differ only for coordinates beyond the first mirrored copy.
static GLint AddressToGL(AddressMode mode) {
  switch (mode) {
    case AddressMode::Wrap: return GL_REPEAT;
    case AddressMode::Mirror:
    case AddressMode::MirrorOnce: return GL_MIRRORED_REPEAT;
    default: return GL_CLAMP_TO_EDGE;  // clamp; no border colours on ES 3.0
  }
}

HRESULT Device::CreateSamplerState(const SamplerDesc& desc, SamplerState** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = FindShared(m_core->samplerStates, desc);
  // A shared sampler is returned before any GL call, so asking again does not switch contexts.
  if (*out != nullptr) return S_OK;
  m_core->MakeCurrent();
  SamplerState* s = new SamplerState(m_core, desc);
  glGenSamplers(1, &s->m_name);
  // Textures here have one level, so the mip part of the filter has nothing to
  // choose between.
  glSamplerParameteri(s->m_name, GL_TEXTURE_MIN_FILTER, (desc.filter & 0x10) ? GL_LINEAR : GL_NEAREST);
  // Bit 0x10 of the filter decides minification and bit 0x04 magnification: 0x14 is linear for
  // both, 0x10 is linear when shrinking and nearest when enlarging.
  glSamplerParameteri(s->m_name, GL_TEXTURE_MAG_FILTER, (desc.filter & 0x04) ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(s->m_name, GL_TEXTURE_WRAP_S, AddressToGL(desc.addressU));
  glSamplerParameteri(s->m_name, GL_TEXTURE_WRAP_T, AddressToGL(desc.addressV));
  glSamplerParameteri(s->m_name, GL_TEXTURE_WRAP_R, AddressToGL(desc.addressW));
  glSamplerParameterf(s->m_name, GL_TEXTURE_MIN_LOD, desc.minLOD);
  glSamplerParameterf(s->m_name, GL_TEXTURE_MAX_LOD, desc.maxLOD);
  *out = KeepShared(m_core->samplerStates, s);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Making devices

namespace {

// Prefers Mesa's surfaceless platform, which needs no window system, and falls back to the default
// display when that is absent or does not initialise. The extension string is checked as well as
// the function pointer, because eglGetProcAddress may return a pointer for something the
// implementation does not support. The string itself is null where client extensions are unknown.
EGLDisplay OpenDisplay() {
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (getPlatformDisplay != nullptr && clientExtensions != nullptr && std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless") != nullptr) {
    EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major, minor;
    if (dpy != EGL_NO_DISPLAY && eglInitialize(dpy, &major, &minor)) return dpy;
  }
  EGLDisplay dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  EGLint major, minor;
  if (dpy != EGL_NO_DISPLAY && eglInitialize(dpy, &major, &minor)) return dpy;
  return EGL_NO_DISPLAY;
}

EGLDisplay s_display = EGL_NO_DISPLAY;
// Separate from the display because EGL_NO_DISPLAY is also a result: a failed attempt is
// remembered and not repeated.
bool s_displayTried = false;

EGLDisplay SharedDisplay() {
  if (!s_displayTried) {
    s_displayTried = true;
    s_display = OpenDisplay();
  }
  return s_display;
}

// The callers have a context current that s_current does not know of. Clearing the record makes
// MakeCurrent go all the way through and register the new core.
void PrepareCore(DeviceCore* core) {
  s_current = nullptr;
  core->MakeCurrent();
  // Rows of pixels in memory are packed tight.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The default alignment is 4. A row of three 16-bit pixels takes 6 bytes, and GL would step 8 to
  // the next row.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

}  // namespace

// The first call opens the display and keeps it for CreateDevice.
bool HasDisplay() { return SharedDisplay() != EGL_NO_DISPLAY; }

// Makes a device with a context of its own and no window. Each step that fails destroys what the
// earlier ones made and leaves both outputs null. On success the caller owns one reference to the
// device and one to the context.
HRESULT CreateDevice(Device** device, Context** context) {
  if (device == nullptr || context == nullptr) return E_INVALIDARG;
  *device = nullptr;
  *context = nullptr;
  EGLDisplay dpy = SharedDisplay();
  if (dpy == EGL_NO_DISPLAY) {
    Gpu_Message("gpu: no EGL display (0x%x)", eglGetError());
    return E_FAIL;
  }
  // The bound API is a per-thread setting that decides which kind of context eglCreateContext
  // makes.
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    Gpu_Message("gpu: EGL cannot bind OpenGL ES");
    return E_FAIL;
  }
  const char* extensions = eglQueryString(dpy, EGL_EXTENSIONS);
  const bool surfaceless = extensions != nullptr && std::strstr(extensions, "EGL_KHR_surfaceless_context") != nullptr;
  // Left out, the surface type would default to window support, which a display without windows
  // may not offer. A mask of 0 asks for no surface type at all.
  const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, surfaceless ? 0 : EGL_PBUFFER_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig also succeeds when nothing matches, so the count has to be checked.
  if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1) {
    Gpu_Message("gpu: no EGL configuration for OpenGL ES 3 (0x%x)", eglGetError());
    return E_FAIL;
  }
  const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttribs);
  if (ctx == EGL_NO_CONTEXT) {
    Gpu_Message("gpu: no OpenGL ES 3 context (0x%x)", eglGetError());
    return E_FAIL;
  }
  EGLSurface surface = EGL_NO_SURFACE;
  if (!surfaceless) {
    // The surface exists only because this display cannot make a context current without one, so
    // one pixel is enough.
    const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface = eglCreatePbufferSurface(dpy, config, pbufferAttribs);
    if (surface == EGL_NO_SURFACE) {
      Gpu_Message("gpu: no pbuffer surface (0x%x)", eglGetError());
      eglDestroyContext(dpy, ctx);
      return E_FAIL;
    }
  }
  if (!eglMakeCurrent(dpy, surface, surface, ctx)) {
    // The error is read before the destroy calls, as each EGL call replaces it.
    Gpu_Message("gpu: the context cannot be made current (0x%x)", eglGetError());
    if (surface != EGL_NO_SURFACE) eglDestroySurface(dpy, surface);
    eglDestroyContext(dpy, ctx);
    return E_FAIL;
  }
  DeviceCore* core = new DeviceCore;
  core->eglDisplay = dpy;
  core->eglContext = ctx;
  core->eglSurface = surface;
  core->ownsContext = true;
  core->canSwitch = true;
  PrepareCore(core);
  *device = new Device(core);
  // The count starts at 1, rises to 3 with the device and its context, and drops to 2 here.
  // Without this release the core would outlive both.
  core->Release();  // the device and its context hold the core now
  (*device)->GetImmediateContext(context);
  return S_OK;
}

// Wraps the context the host has current. ownsContext stays false, so the last release deletes the
// device's GL objects but not the context.
HRESULT CreateDeviceOnCurrentContext(Device** device, Context** context) {
  if (device == nullptr || context == nullptr) return E_INVALIDARG;
  *device = nullptr;
  *context = nullptr;
  // GL itself is asked, not EGL, so a context made through another interface is accepted as well.
  if (glGetString(GL_VERSION) == nullptr) {
    Gpu_Message("gpu: no current OpenGL ES context");
    return E_FAIL;
  }
  DeviceCore* core = new DeviceCore;
  // When the host made the context through EGL, the device can make it current
  // again after another device was used.
  EGLContext ctx = eglGetCurrentContext();
  // Without an EGL context canSwitch stays false, and the host has to keep its own context current
  // whenever this device is used.
  if (ctx != EGL_NO_CONTEXT) {
    core->eglDisplay = eglGetCurrentDisplay();
    core->eglContext = ctx;
    core->eglSurface = eglGetCurrentSurface(EGL_DRAW);
    core->canSwitch = true;
  }
  PrepareCore(core);
  *device = new Device(core);
  core->Release();  // the device and its context hold the core now
  (*device)->GetImmediateContext(context);
  return S_OK;
}

}  // namespace gpu
