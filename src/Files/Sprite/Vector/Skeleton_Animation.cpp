// A skeleton sprite's data: the atlas and JSON skeleton read from the two
// file roots, page images made into textures, and the drawing of skeletons:
// every slot's attachment goes to the batcher as a textured triangle list.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/RunState.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector/Skeleton_Class.h"
#include "Files/Sprite/Vector/Sprite_Vector.h"
#include "Files/Support/DS/DS_List.h"
#include "Files/Support/DS/DS_Map.h"
#include "Memory/MemoryManager.h"

namespace {

// A whole file from the local folder, else the installed folder (a memory-
// manager block the caller frees), or null.
uint8_t* Skeleton_ReadFile(const std::string& path, int* length) {
  // The local folder comes first, so a file there takes the place of an installed one with the
  // same path.
  uint8_t* data = LoadSave_SaveLoadFile(path.c_str(), length);
  if (data == nullptr) data = LoadSave_BundleLoadFile(path.c_str(), length);
  return data;
}

// The page loader: the page image beside the atlas becomes a texture.
void Skeleton_CreateAtlasTexture(skel::AtlasPage* page, const std::string& path, void*) {
  int length = 0;
  uint8_t* file = Skeleton_ReadFile(path, &length);
  // The page keeps the texture and size it came with, and reading the atlas goes on.
  if (file == nullptr) return;
  int32_t w = 0, h = 0;
  const uint8_t* pixels = JPEG_Main_Decode_PNG(file, static_cast<uint32_t>(std::max(length, 0)), &w, &h);
  if (pixels != nullptr && w > 0 && h > 0) {
    // Four bytes per pixel: a 64 by 32 image gives 8192 bytes. The pixels are released by
    // JPEG_Main_Free_PNG below, so the texture has to be made before that call.
    page->texture = GR_Texture_Create_From_Buffer(w, h, pixels, static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4);
    page->width = w;
    page->height = h;
  }
  JPEG_Main_Free_PNG();
  MemoryManager::Free(file);
}

// The page image that the atlas pages of a skeleton sprite of the game file
// take, in place of files beside the atlas.
struct SkeletonAtlasImage {
  // Borrowed from the block given to LoadFromMemory; this struct neither copies nor frees the
  // image.
  const uint8_t* data;
  uint32_t length;
  int32_t width, height;
};

// Counterpart of Skeleton_CreateAtlasTexture for data already in memory. It ignores the path and
// takes the image from context, so each page it is called for gets a texture made from the same
// image.
void Skeleton_CreateAtlasTextureFromMemory(skel::AtlasPage* page, const std::string&, void* context) {
  const auto* image = static_cast<const SkeletonAtlasImage*>(context);
  int32_t w = 0, h = 0;
  const uint8_t* pixels = JPEG_Main_Decode_PNG(image->data, image->length, &w, &h);
  if (pixels != nullptr && w > 0 && h > 0) {
    page->texture = GR_Texture_Create_From_Buffer(w, h, pixels, static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4);
    // The page size is the one the caller supplied, not the decoded w and h, whereas the file
    // loader uses the decoded size.
    page->width = image->width;
    page->height = image->height;
  }
  JPEG_Main_Free_PNG();
}

// Factors from image to texture coordinates of a texture id (the texture may
// be larger than its image).
void UVFactors(int32_t texture, float* fu, float* fv) {
  // With an imageWidth of 100 and a uScale of 1/128, the factor is 0.78125, so an image u of 1.0
  // lands at the image's right edge and not at the texture's. Without an entry both factors are 1
  // and the coordinates pass unchanged.
  const TextureEntry* e = GR_Texture_Entry(texture);
  *fu = e != nullptr ? static_cast<float>(e->imageWidth) * e->uScale : 1.0f;
  *fv = e != nullptr ? static_cast<float>(e->imageHeight) * e->vScale : 1.0f;
}

// A colour byte held to 0..255 (NaN, from an alpha that is no number, is 0).
uint32_t Byte(float v) { return uint32_t(std::clamp(Real_QuantityToInt32(v), 0, 255)); }

}  // namespace

// Uses the value RunState_SetRoomSpeed returns while there is a current room, and 30 when there is
// none, so callers get a rate in either case.
float Skeleton_FrameRate() {
  return g_RunState.pRoom != nullptr ? static_cast<float>(RunState_SetRoomSpeed()) : 30.0f;
}

// Names the instance being drawn and its skeleton state for DrawInstance. While the state is null,
// DrawInstance falls back to a temporary pose.
SkeletonDrawing g_SkeletonDrawing = {nullptr, nullptr};

// --- Loading -----------------------------------------------------------------------------

int CSkeletonAnimation::LoadFromFile(const char* path) {
  if (path == nullptr) return 0;
  const std::string p(path);
  // Splits the path for Load: "sprites/hero.json" gives folder "sprites/", name "hero" and
  // extension ".json". The folder keeps its slash because Load joins the parts as they are.
  const size_t dot = p.rfind('.');
  const size_t slash = p.find_last_of("/\\");
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // A dot before the last slash belongs to a folder. In "data.v2/hero" the dot is at 4 and the
  // name starts at 8, so the whole of "hero" is the name and the extension falls back to ".json".
  const size_t nameEnd = (dot == std::string::npos || dot < nameStart) ? p.size() : dot;
  const std::string folder = p.substr(0, nameStart), name = p.substr(nameStart, nameEnd - nameStart);
  // The file is read by the name it was given: "HERO.JSON" is not "HERO.json"
  // on a file system that tells case apart.
  const std::string extension = nameEnd < p.size() ? p.substr(nameEnd) : std::string(".json");
  return Load(name.c_str(), folder.c_str(), extension.c_str());
}

// Reads the atlas first, since the JSON reader needs it to build the skeleton data. The old
// contents are dropped at the start and each failure leaves the object empty, so a failed load
// does not bring the earlier skeleton back.
int CSkeletonAnimation::Load(const char* name, const char* folder, const char* extension) {
  Free();
  const std::string base = std::string(folder) + name;
  std::string error;
  int length = 0;
  uint8_t* atlasText = Skeleton_ReadFile(base + ".atlas", &length);
  if (atlasText == nullptr) {
    DebugConsole->Output("Error: %s\n", ("Unable to read atlas file: " + base + ".atlas").c_str());
    return 0;
  }
  m_pAtlas = skel::Atlas_Read(reinterpret_cast<const char*>(atlasText), static_cast<size_t>(std::max(length, 0)),
                              folder, Skeleton_CreateAtlasTexture, nullptr, &error);
  // The atlas text is released before the result is tested, so the failure return below has
  // nothing left to free.
  MemoryManager::Free(atlasText);
  if (m_pAtlas == nullptr) {
    DebugConsole->Output("Error: %s\n", error.c_str());
    return 0;
  }
  if (!m_pAtlas->regions.empty()) {
    const skel::AtlasRegion& r = m_pAtlas->regions.front();
    DebugConsole->Output("First region name: %s, x: %d, y: %d\n", r.name.c_str(), r.x, r.y);
  }
  const skel::AtlasPage& page = m_pAtlas->pages.front();
  DebugConsole->Output("First page name: %s, size: %d, %d\n", page.name.c_str(), page.width, page.height);
  uint8_t* json = Skeleton_ReadFile(base + extension, &length);
  if (json == nullptr) {
    DebugConsole->Output("Error: %s\n", ("Unable to read skeleton file: " + base + extension).c_str());
    // Drops the atlas that was already read, so the object is not left with an atlas and no
    // skeleton data.
    Free();
    return 0;
  }
  m_pData = skel::SkeletonData_ReadJson(reinterpret_cast<const char*>(json), static_cast<size_t>(std::max(length, 0)),
                                        *m_pAtlas, &error);
  MemoryManager::Free(json);
  if (m_pData == nullptr) {
    DebugConsole->Output("Error: %s\n", error.c_str());
    Free();
    return 0;
  }
  DebugConsole->Output("Default skin name: %s\n", m_pData->defaultSkin != nullptr ? m_pData->defaultSkin->name.c_str() : "");
  return 1;
}

// Expects three parts back to back in data: the JSON text, the atlas text and the page image. The
// caller must make sure that the block holds all three lengths.
int CSkeletonAnimation::LoadFromMemory(const uint8_t* data, uint32_t jsonLength, uint32_t atlasLength,
                                       uint32_t imageLength, int32_t pageWidth, int32_t pageHeight) {
  Free();
  // With a jsonLength of 1000 and an atlasLength of 200, the atlas starts at byte 1000 and the
  // image at byte 1200.
  const SkeletonAtlasImage image{data + jsonLength + atlasLength, imageLength, pageWidth, pageHeight};
  // The texts are unscrambled in copies: the game file stays as it was read.
  auto* json = static_cast<uint8_t*>(MemoryManager::Alloc(jsonLength + 1, __FILE__, __LINE__, MemoryFill::Zero));
  // The extra zeroed byte ends the text, here and in the JSON copy above; the lengths passed on do
  // not count it.
  auto* atlas = static_cast<uint8_t*>(MemoryManager::Alloc(atlasLength + 1, __FILE__, __LINE__, MemoryFill::Zero));
  std::memcpy(json, data, jsonLength);
  std::memcpy(atlas, data + jsonLength, atlasLength);
  // Only the two texts are unscrambled; the image is handed to the decoder as it is stored.
  Skeleton_Scramble(json, jsonLength);
  Skeleton_Scramble(atlas, atlasLength);
  std::string error;
  // The context parameter is not const, hence the cast, but the page loader only reads through it.
  // The image struct is a local, so the pointer must not be used after this method returns.
  m_pAtlas = skel::Atlas_Read(reinterpret_cast<const char*>(atlas), atlasLength, "",
                              Skeleton_CreateAtlasTextureFromMemory, const_cast<SkeletonAtlasImage*>(&image), &error);
  if (m_pAtlas != nullptr)
    m_pData = skel::SkeletonData_ReadJson(reinterpret_cast<const char*>(json), jsonLength, *m_pAtlas, &error);
  MemoryManager::Free(json);
  MemoryManager::Free(atlas);
  // Covers both failures: when the atlas is not read the JSON step is skipped, so error still
  // holds the atlas message.
  if (!IsValid()) {
    DebugConsole->Output("Error: %s\n", error.c_str());
    Free();
    return 0;
  }
  return 1;
}

// XORs each byte with a key that starts at 0x5A and goes up by one per byte, wrapping at 256.
// Running it twice gives the text back, so one function serves both directions: at index 0, 0x7B
// becomes 0x21 and then 0x7B again. The key depends on the position, so a text must be processed
// from its own first byte, which is why the JSON and the atlas get separate calls.
void Skeleton_Scramble(uint8_t* text, uint32_t length) {
  for (uint32_t i = 0; i < length; i++) text[i] = static_cast<uint8_t>(text[i] ^ ((0x5A + i) & 0xFF));
}

// The skeleton data was built from the atlas, so it is released first. Calling this on an empty
// object does nothing, and the loaders rely on that when they start with it.
void CSkeletonAnimation::Free() {
  // Page textures stay until the texture table is freed.
  m_pData.reset();
  m_pAtlas.reset();
}

// --- Drawing -------------------------------------------------------------------------------

void CSkeletonAnimation::DrawSkeleton(const skel::Skeleton& skeleton, uint32_t colour, float alpha) {
  // Red is the lowest byte of colour: 0x0000FF gives cr 1 and cg and cb 0.
  const float cr = static_cast<float>(colour & 0xFF) / 255.0f, cg = static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
              cb = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  // Shared by all slots of one call, so its storage can be reused from one attachment to the next.
  std::vector<float> world;
  // The slots go to the batcher in drawOrder, which holds indices into slots, and not in the order
  // they are stored.
  for (const int index : skeleton.drawOrder) {
    const skel::Slot& slot = skeleton.slots[static_cast<size_t>(index)];
    const skel::Attachment* a = slot.attachment;
    if (a == nullptr) continue;
    const uint32_t red = Byte(skeleton.colour.r * slot.colour.r * cr * 255.0f);
    const uint32_t green = Byte(skeleton.colour.g * slot.colour.g * cg * 255.0f);
    const uint32_t blue = Byte(skeleton.colour.b * slot.colour.b * cb * 255.0f);
    const uint32_t alphaByte = Byte(skeleton.colour.a * slot.colour.a * alpha * 255.0f);
    // Packed with alpha on top and red at the bottom: alpha 255, blue 0, green 128 and red 255
    // give 0xFF0080FF.
    const uint32_t word = (alphaByte << 24) | (blue << 16) | (green << 8) | red;
    // A borrowed texture (a run-time attachment's sprite) freed since: its id
    // may name another sprite's picture now, so nothing is drawn.
    if (a->textureSerial != 0 && GR_Texture_Held({a->texture, a->textureSerial}) == nullptr) continue;
    // A texture id that does not exist does not skip the slot: the vertices are still requested,
    // with a null texture.
    CTexture* texture = GR_Texture_Exists(a->texture) ? GR_Texture_Get(a->texture) : nullptr;
    float fu, fv;
    UVFactors(a->texture, &fu, &fv);
    if (a->type == skel::ATTACHMENT_REGION) {
      skeleton.ComputeWorldVertices(slot, *a, &world);
      // 24 is the size of one VertexTCP in bytes: two texture coordinates, the colour word and x,
      // y and depth, four bytes each. It must change along with that layout.
      auto* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, texture, 24, 6));
      if (v == nullptr) continue;
      // Two triangles, 1-2-3 and 3-0-1, share the diagonal from corner 1 to corner 3, so four
      // corners become six vertices.
      static const int kCorners[6] = {1, 2, 3, 3, 0, 1};
      for (int i = 0; i < 6; ++i) {
        const int c = kCorners[i];
        v[i] = VertexTCP{a->uvs[2 * c] * fu, a->uvs[2 * c + 1] * fv, word, world[2 * c], world[2 * c + 1], g_View.drawingDepth};
      }
    } else if (a->type == skel::ATTACHMENT_MESH || a->type == skel::ATTACHMENT_SKINNED_MESH) {
      skeleton.ComputeWorldVertices(slot, *a, &world);
      const size_t total = a->triangles.size();
      // The largest multiple of three within the batch limit, so no triangle is split between two
      // requests. With a limit of 1000 it would be 999, and 2001 indices would go out as 999, 999
      // and 3.
      const size_t per = static_cast<size_t>(kMaxBatchVertices / 3) * 3;
      for (size_t first = 0; first < total; first += per) {
        const size_t n = std::min(per, total - first);
        auto* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, texture, 24, static_cast<int>(n)));
        // Leaves the rest of this mesh undrawn; the loop over the slots goes on.
        if (v == nullptr) break;
        for (size_t k = 0; k < n; ++k) {
          const size_t i = static_cast<size_t>(a->triangles[first + k]);
          // A triangle index past either array gives a vertex of zeros. The vertex is still
          // written, because all n of them were already requested.
          const bool inside = 2 * i + 1 < world.size() && 2 * i + 1 < a->meshUVs.size();
          v[k] = VertexTCP{inside ? a->meshUVs[2 * i] * fu : 0.0f, inside ? a->meshUVs[2 * i + 1] * fv : 0.0f, word,
                           inside ? world[2 * i] : 0.0f, inside ? world[2 * i + 1] : 0.0f, g_View.drawingDepth};
        }
      }
    }
  }
}

// Draws the bounding box as four lines, then the outline of each polygon.
void CSkeletonAnimation::DrawBounds(const skel::SkeletonBounds& b) {
  GR_Draw_Line(b.minX, b.minY, b.minX, b.maxY);
  GR_Draw_Line(b.minX, b.maxY, b.maxX, b.maxY);
  GR_Draw_Line(b.maxX, b.maxY, b.maxX, b.minY);
  GR_Draw_Line(b.maxX, b.minY, b.minX, b.minY);
  for (const auto& p : b.polygons) {
    // Each polygon is a flat list of x, y pairs, so 6 floats are 3 points. The modulo below joins
    // the last point to the first, giving the edges 0-1, 1-2 and 2-0.
    const size_t n = p.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      GR_Draw_Line(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1]);
    }
  }
}

void CSkeletonAnimation::DrawInstance(int32_t frame, uint32_t colour, float x, float y, float xScale, float yScale,
                                      float angle, float alpha) {
  CInstance* inst = g_SkeletonDrawing.instance;
  CSkeletonInstance* state = g_SkeletonDrawing.state;
  // The state is used only if it was made for this sprite. Otherwise the frame is drawn from a
  // temporary state with the first animation, and the instance's own state is left alone.
  if (state == nullptr || state->m_pSprite != this) {
    DrawFrame(nullptr, nullptr, frame, x, y, xScale, yScale, angle, colour, alpha);
    return;
  }
  // Set before posing, here and in DrawTemporary, so that the pose is computed with y pointing
  // down.
  skel::SetYDown(true);
  state->Pose(frame, inst, x, y, xScale, yScale, angle);
  DrawSkeleton(*state->m_pSkeleton, colour, alpha);
  if (state->m_drawBounds) DrawBounds(state->m_bounds);
}

// Common worker of DrawFrame, DrawTime and DrawCollision. It poses a skeleton state that lives
// only for this call, so nothing carries over to the next draw, and then draws either the skeleton
// or its bounds.
void CSkeletonAnimation::DrawTemporary(const char* animation, const char* skin, bool useTime, float time,
                                       int32_t frame, float x, float y, float xScale, float yScale, float angle,
                                       uint32_t colour, float alpha, bool collision) {
  if (!IsValid()) return;
  skel::SetYDown(true);
  CSkeletonInstance temp(this);
  // No name means the first animation, if there is one. When no animation results, the state keeps
  // what its constructor set up.
  const skel::Animation* a = animation != nullptr ? m_pData->FindAnimation(animation)
                                                  : (m_pData->animations.empty() ? nullptr : &m_pData->animations[0]);
  if (a != nullptr) {
    temp.m_pState->SetAnimation(0, a, true);
    temp.m_frame = 0;
    // The time branch below reads the duration through this pointer, so it has to be set before
    // that.
    temp.m_pCurrentAnimation = a;
  }
  if (!collision) temp.SetSkin(skin);
  if (useTime) {
    const int32_t n = temp.GetFrameCount();
    const float d = temp.m_pCurrentAnimation != nullptr ? temp.m_pCurrentAnimation->duration : 0.0f;
    // Rounds to the nearest frame: 30 frames, a duration of 2 and a time of 0.51 give 30 * 0.255 +
    // 0.5 = 8.15, so frame 8. A duration of 0 gives frame 0 and avoids the division.
    const double f = d > 0.0f ? std::floor(static_cast<double>(n) * (time / d) + 0.5) : 0.0;
    // A NaN time poses frame 0.
    frame = Real_QuantityToInt32(f);
  }
  temp.Pose(frame, nullptr, x, y, xScale, yScale, angle);
  if (collision) {
    DrawBounds(temp.m_bounds);
  } else {
    DrawSkeleton(*temp.m_pSkeleton, colour, alpha);
  }
}

void CSkeletonAnimation::DrawFrame(const char* animation, const char* skin, int32_t frame, float x, float y,
                                   float xScale, float yScale, float angle, uint32_t colour, float alpha) {
  DrawTemporary(animation, skin, false, 0, frame, x, y, xScale, yScale, angle, colour, alpha, false);
}

// The frame argument of 0 is a placeholder, which DrawTemporary replaces with the frame it works
// out from time.
void CSkeletonAnimation::DrawTime(const char* animation, const char* skin, float time, float x, float y, float xScale,
                                  float yScale, float angle, uint32_t colour, float alpha) {
  DrawTemporary(animation, skin, true, time, 0, x, y, xScale, yScale, angle, colour, alpha, false);
}

// Colour and alpha only fill their places here, since the collision branch draws just the bounds.
void CSkeletonAnimation::DrawCollision(const char* animation, int32_t frame, float x, float y, float xScale,
                                       float yScale, float angle) {
  DrawTemporary(animation, nullptr, false, 0, frame, x, y, xScale, yScale, angle, 0xFFFFFF, 1.0f, true);
}

// --- Lists ---------------------------------------------------------------------------------

namespace {

void AddText(CDS_List* list, const std::string& text) {
  RValue v;
  v.flags = 0;
  RValue_SetString(&v, text.c_str());
  list->Add(&v);
  // The text is released as soon as it has been added, so the list must not depend on v after Add
  // returns.
  RValue_Free(&v);
}

}  // namespace

// Adds to what the list already holds without clearing it, in the order the animations are stored.
// Without a list or a loaded skeleton it does nothing.
void CSkeletonAnimation::GetAnimationList(CDS_List* list) const {
  if (list == nullptr || !IsValid()) return;
  for (const skel::Animation& a : m_pData->animations) AddText(list, a.name);
}

void CSkeletonAnimation::GetSkinList(CDS_List* list) const {
  if (list == nullptr || !IsValid()) return;
  for (const auto& s : m_pData->skins) AddText(list, s->name);
}

// Adds one new map per slot, with the keys "name", "bone" and "attachment". The list receives the
// map's id as a real number, and no record of the maps is kept here, so freeing them is left to
// whoever uses the list.
void CSkeletonAnimation::GetSlotList(CDS_List* list) const {
  if (list == nullptr || !IsValid()) return;
  for (const skel::SlotData& s : m_pData->slots) {
    const std::string& bone = m_pData->bones[static_cast<size_t>(s.bone)].name;
    // Each of the three entries is a key, a number and a text; the number is 0.0 because the
    // values are texts. A slot with no attachment reports "(none)".
    const int32_t map = DS_Map_CreateFromPairs(3, "name", 0.0, s.name.c_str(), "bone", 0.0, bone.c_str(), "attachment",
                                               0.0, s.attachment.empty() ? "(none)" : s.attachment.c_str());
    RValue v;
    v.flags = 0;
    RValue_SetReal(&v, static_cast<double>(map));
    list->Add(&v);
  }
}
