// The saved form of a room's run copy (saved games). Each record's fields are
// listed once and walked by the writer and by the reader.
#include "Files/Code/Code_SaveFields.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Memory/MemoryManager.h"

namespace {

// More tiles than this would not fit a block the memory manager can give.
constexpr int32_t kMaxTiles = int32_t(0x7FFFFFFF / sizeof(CTile));

template <typename Layer, typename Walker>
void Layer_Fields(Layer& b, Walker& w) {
  w.Bool(b.visible);
  w.Bool(b.foreground);
  w.S32(b.index);
  w.F32(b.x);
  w.F32(b.y);
  w.Bool(b.htiled);
  w.Bool(b.vtiled);
  w.F32(b.hspeed);
  w.F32(b.vspeed);
  w.F32(b.xscale);
  w.F32(b.yscale);
  w.S32(b.blend);
  w.F32(b.alpha);
}

// The view's area is kept in whole pixels.
template <typename View, typename Walker>
void View_Fields(View& v, Walker& w) {
  w.Bool(v.visible);
  w.TruncatedF32(v.xview);
  w.TruncatedF32(v.yview);
  w.TruncatedF32(v.wview);
  w.TruncatedF32(v.hview);
  w.S32(v.xport);
  w.S32(v.yport);
  w.S32(v.wport);
  w.S32(v.hport);
  w.F32(v.angle);
  w.S32(v.hborder);
  w.S32(v.vborder);
  w.S32(v.hspeed);
  w.S32(v.vspeed);
  w.S32(v.object);
  w.S32(v.surfaceId);
}

template <typename Tile, typename Walker>
void Tile_Fields(Tile& t, Walker& w) {
  w.F32(t.x);
  w.F32(t.y);
  w.S32(t.background);
  w.S32(t.left);
  w.S32(t.top);
  w.S32(t.width);
  w.S32(t.height);
  w.F32(t.depth);
  w.S32(t.id);
  w.F32(t.xscale);
  w.F32(t.yscale);
  w.S32(t.blend);
  w.F32(t.alpha);
  w.Bool(t.visible);
}

// The view's port is added up with its position when the room sets the
// window's size: the sums must stay in range.
bool View_PortFits(const CView& v) {
  const int64_t right = int64_t(v.xport) + v.wport;
  const int64_t bottom = int64_t(v.yport) + v.hport;
  return right >= INT32_MIN && right <= INT32_MAX && bottom >= INT32_MIN && bottom <= INT32_MAX;
}

void SaveInstances(const InstanceList& list, IValueStream* buffer) {
  int32_t count = 0;
  for (const CInstance* inst = list.m_pFirst; inst != nullptr; inst = inst->m_pNext) count += inst->m_marked ? 0 : 1;
  buffer->WriteS32(count);
  for (const CInstance* inst = list.m_pFirst; inst != nullptr; inst = inst->m_pNext) {
    if (!inst->m_marked) inst->Save(buffer);
  }
}

}  // namespace

void CRoom::Serialise(IValueStream* buffer) const {
  SaveFieldWriter w{buffer};
  buffer->WriteString(m_pCaption);
  w.S32(m_width);
  w.S32(m_height);
  w.S32(m_speed);
  w.Bool(m_persistent);
  w.S32(m_colour);  // the u32 colour's bytes
  w.Bool(m_showColour);
  buffer->WriteString(m_pCodeText);
  for (int32_t i = 0; i < kRoomBackgrounds; i++) Layer_Fields(m_pBackgrounds[i], w);
  w.Bool(m_viewsEnabled);
  for (int32_t i = 0; i < kRoomViews; i++) View_Fields(m_pViews[i], w);
  w.S32(m_tileCount);
  for (int32_t i = 0; i < m_tileCount; i++) Tile_Fields(m_pTiles[i], w);
  SaveInstances(m_Active, buffer);
  SaveInstances(m_Deactivated, buffer);
}

int CRoom::DeSerialise(IValueStream* buffer) {
  char* caption = nullptr;
  char* code = nullptr;
  if (!buffer->ReadString(&caption)) return 0;
  MemoryManager::Free(m_pCaption);
  m_pCaption = caption;
  SaveFieldReader r{buffer};
  r.S32(m_width);
  r.S32(m_height);
  r.S32(m_speed);
  r.Bool(m_persistent);
  r.S32(m_colour);
  r.Bool(m_showColour);
  if (!r.ok || !buffer->ReadString(&code)) return 0;
  MemoryManager::Free(m_pCodeText);
  m_pCodeText = code;
  for (int32_t i = 0; i < kRoomBackgrounds; i++) Layer_Fields(m_pBackgrounds[i], r);
  r.Bool(m_viewsEnabled);
  for (int32_t i = 0; i < kRoomViews; i++) {
    View_Fields(m_pViews[i], r);
    if (r.ok && !View_PortFits(m_pViews[i])) return 0;
  }

  // Tiles: the array grows with what the data holds, never ahead of it.
  int32_t tiles = 0;
  r.S32(tiles);
  if (!r.ok || tiles < 0) return 0;
  for (int32_t i = 0; i < tiles; i++) {
    CTile tile{};
    Tile_Fields(tile, r);
    if (!r.ok) return 0;
    if (m_tileCount == m_tileCapacity) {
      if (m_tileCapacity >= kMaxTiles / 2) return 0;
      m_tileCapacity = m_tileCapacity == 0 ? 16 : (m_tileCapacity > tiles / 2 ? tiles : m_tileCapacity * 2);
      MemoryManager::Resize(&m_pTiles, uint32_t(m_tileCapacity) * sizeof(CTile), __FILE__, __LINE__);
    }
    m_pTiles[m_tileCount++] = tile;
  }

  // Active, then deactivated instances; each is linked as soon as it is
  // made, so a failure leaves nothing unowned.
  for (int32_t list = 0; list < 2; list++) {
    int32_t count = 0;
    r.S32(count);
    if (!r.ok || count < 0) return 0;
    for (int32_t i = 0; i < count; i++) {
      CInstance* const inst = new CInstance();
      const int loaded = inst->Load(buffer, false);
      if (inst->m_deactivated) {
        m_Deactivated.Append(inst);
      } else {
        m_Active.InsertByDepth(inst);
      }
      if (!loaded) return 0;
    }
  }
  return 1;
}
