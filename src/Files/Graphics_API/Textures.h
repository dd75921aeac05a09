// Textures on the device: CTexture keeps a texture's size, format and the
// source of its pixels (a CPU copy, an image in memory, or nothing for a
// render target) apart from the device objects made from them, which are
// disposable: made on first use, dropped on device loss, made again for a new
// device generation. Also the eight texture stages and the render-target stack.
// The device objects themselves are Graphics_API's own (TexturesM.h).
#pragma once

#include <cstdint>

enum : int32_t {
  TEXTURE_FORMAT_RGBA32 = 6,   // R8G8B8A8_UNORM, red in the lowest byte
  TEXTURE_FORMAT_RGB565 = 11,  // B5G6R5_UNORM
};
enum : uint32_t { TEXTURE_FLAG_RENDER_TARGET = 1 };

struct D3DTextureRecord;

class CTexture {
 public:
  int32_t format;
  uint32_t packedSize;  // bits 0-12 width - 1, 13-25 height - 1
  D3DTextureRecord* pD3D;  // null: no device objects
  int32_t index;
  uint32_t* pPixels;       // CPU copy, (w x h + 4) x 4 bytes; owned
  const uint8_t* pSource;  // "RAW " or PNG image bytes
  uint32_t sourceSize;
  bool ownsSource;         // the source block is freed with the texture
  CTexture* pNext;

  int Width() const { return static_cast<int>(packedSize & 0x1FFFu) + 1; }
  int Height() const { return static_cast<int>((packedSize >> 13) & 0x1FFFu) + 1; }
  bool IsRenderTarget() const { return pPixels == nullptr && pSource == nullptr; }
};

// Head of the list of every texture, newest first.
CTexture* CTexture_First();

// The size a texture that is not a render target gets for a side of v: the
// power of two at or above v, at most 4096 (1 for v below 2).
int CTexture_PowerOfTwo(int v);
CTexture* CTexture_Create(int width, int height, int spare, uint32_t flags, int32_t format);
void CTexture_Free(CTexture* texture);
void CTexture_ReleaseD3DObjects(CTexture* texture);
void CTexture_ReleaseD3DRecord(CTexture* texture);
// The size of a "RAW " image (tag, width, height, 1 for 16-bit 5-6-5 pixels,
// then the pixels): false unless the pixels lie inside its size bytes. The
// width and height are given either way.
bool CTexture_RAWHeader(const uint8_t* data, uint32_t size, uint32_t* width, uint32_t* height, bool* rgb565);
// Releases the device objects of every texture (device loss).
void CTexture_ReleaseAllD3DObjects();
int CTexture_Upload(CTexture* texture, int width, int height, const uint32_t* pixels);
int CTexture_UpdateRect(CTexture* texture, int x, int y, int w, int h);

void GR_D3D_Create_White_Texture();
int GR_D3D_Get_Max_Texture_Size();

// Stages: the texture each pixel-shader slot samples (null: the white texture).
constexpr int kTextureStages = 8;
void GR_D3D_Set_Texture_Stage(int stage, CTexture* texture, bool force);
void GR_D3D_Set_Texture(int stage, CTexture* texture);
void GR_D3D_Unbind_All_Stages();

// The render-target stack: 9 entries of four colour targets and a depth target.
struct RenderTargetEntry {
  CTexture* colour[4];
  CTexture* depth;
};
constexpr int kRenderTargetStackSize = 9;

// The textures' device state.
struct TextureState {
  CTexture* pWhite = nullptr;  // GR_D3D_Create_White_Texture's
  CTexture* stages[kTextureStages] = {};
  // Binds of a texture to a stage since start-up (the debug overlay's texture
  // changes of a frame).
  uint32_t bindCount = 0;
  RenderTargetEntry renderTargetStack[kRenderTargetStackSize] = {};
  int renderTargetTop = 0;
  // The texture owed a copy, if any (CTexture_PayOwedCopy): the draw's cheap
  // test before it looks at its targets and stages.
  CTexture* pOwedCopy = nullptr;
  // The screen target while it holds the frame last presented on demand
  // and nothing has written it since (GR_D3D_Shown_Frame).
  CTexture* pShownFrame = nullptr;
  // The render target whose depth and stencil clear waits for a draw that
  // uses them (CTexture_OweDepthClear).
  CTexture* pOwedDepthClear = nullptr;
  // The screen target is the window's back buffer (GR_D3D_Screen_To_Window):
  // a draw that tests depth or stencil on it first takes its own store back.
  bool screenInWindow = false;
};
extern TextureState g_TextureState;
int GR_D3D_Push_Render_Target();
int GR_D3D_Pop_Render_Target();
// The current level of the render-target stack (0 = its bottom).
int GR_D3D_Render_Target_Level();
// Takes level (1 to the current one) out of the stack, the levels above it
// moving down one.
void GR_D3D_Remove_Render_Target(int level);
int GR_D3D_Set_Render_Target(int slot, CTexture* texture);
// Makes texture slot 0 (and the depth target) of the stack's bottom level.
void GR_D3D_Set_Base_Render_Target(CTexture* texture);
void GR_D3D_Apply_Render_Targets();
void GR_D3D_Forget_Render_Target(CTexture* texture);
// Puts replacement in the place of texture at every level of the stack where
// it is bound (as a colour or the depth target).
void GR_D3D_Replace_Render_Target(CTexture* texture, CTexture* replacement);
