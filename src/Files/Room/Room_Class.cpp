/*
 * Holds a room both as a definition read from the game file and as a playable copy: LoadFromChunk
 * fills records, and CopyFrom turns another room's records into live instances and tiles. A live
 * instance is linked in the active list, kept by depth, or in the deactivated list, and is also
 * entered in the global id table, so freeing one has to undo both. Marking or deactivating only
 * sets a flag on the instance; RemoveMarkedInstances and UpdateActiveLists act on the flags later.
 * Tiles sit in one array addressed by index, and the remembered index is dropped when tiles shift.
 * A copy borrows its source's code, so the source must outlive it.
 */
#include "Files/Room/Room_Class.h"

#include <cstring>

#include "Files/Base/RealToInt.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Base/GameFile.h"
#include "Files/Room/Room_Main.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr int32_t kTileGrowStep = 10;

// Record sizes in bytes.
constexpr uint32_t kRoomRecordPhysics = 88;  // version 6 on
// Each size reaches just past the last field read: offset 52 plus 4 here, and offset 84 plus 4 for
// the longer record. A new field needs a larger size, or the Fits checks no longer cover it.
constexpr uint32_t kRoomRecord = 56;
constexpr uint32_t kBackgroundRecord = 40;
constexpr uint32_t kViewRecord = 56;
constexpr uint32_t kInstanceRecord = 36;
constexpr uint32_t kTileRecord = 48;

// A copy of text (none for null) replaces the one in *slot.
void ReplaceText(char** slot, const char* text) {
  // The copy is made before the old text is freed, so a room may be given its own current text.
  char* const copy = MemoryManager_StrDup(text, __FILE__, __LINE__);
  MemoryManager::Free(*slot);
  *slot = copy;
}

// Copies raw bytes, so T must be a plain record that owns nothing. An empty source gives null, and
// CopyFrom then sets the count to 0 to match.
template <typename T>
T* CopyBlock(const T* source, int32_t count) {
  if (source == nullptr || count <= 0) return nullptr;
  T* const copy = static_cast<T*>(MemoryManager::Alloc(uint32_t(count) * sizeof(T), __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(static_cast<void*>(copy), source, size_t(count) * sizeof(T));
  return copy;
}

// The left and top edges belong to the tile, the right and bottom ones do not. A tile at x 32, 16
// wide at scale 2, covers 32 up to but not including 64, so neighbours never both claim a point on
// their shared edge.
bool TileContains(const CTile& tile, float x, float y) {
  return tile.x <= x && x < tile.x + float(tile.width) * tile.xscale && tile.y <= y &&
         y < tile.y + float(tile.height) * tile.yscale;
}

// The top byte is the alpha: 0x80FFFFFF gives 128 / 255, about 0.5.
float ColourAlpha(uint32_t colour) { return float(colour >> 24) / 255.0f; }

}  // namespace

// Both arrays have a fixed size and live as long as the room; Clear resets their entries in place.
CRoom::CRoom()
    : m_pBackgrounds(new CRoomBackground[kRoomBackgrounds]), m_pViews(new CView[kRoomViews]) {
  Clear();
}

// Free comes first because it calls Clear, which still writes to both arrays.
CRoom::~CRoom() {
  Free();
  delete[] m_pBackgrounds;
  delete[] m_pViews;
}

// Resets the settings and frees what is live: world, instances and tiles. The code, the records
// and the name stay, since only Free drops those; CopyFrom relies on this and replaces the records
// itself.
void CRoom::Clear() {
  MemoryManager::Free(m_pCaption);
  m_pCaption = nullptr;
  m_speed = 30;
  m_width = 640;
  m_height = 480;
  m_persistent = false;
  m_colour = 0xC0C0C0;
  m_showColour = true;
  for (int32_t i = 0; i < kRoomBackgrounds; i++) m_pBackgrounds[i] = CRoomBackground{};
  m_viewsEnabled = false;
  m_clearViewBackground = false;
  m_clearDisplay = false;
  for (int32_t i = 0; i < kRoomViews; i++) {
    // The surface id is carried across the reset, so a view does not lose its surface when the
    // room is cleared or filled again.
    const int32_t surface = m_pViews[i].surfaceId;
    m_pViews[i] = CView{};
    m_pViews[i].surfaceId = surface;
  }
  m_physics = false;
  m_gravityX = m_gravityY = 0;
  m_pixelToMetre = 0.0f;
  // The world goes first: its bodies belong to the instances below.
  Physics_DestroyWorld(m_pPhysicsWorld, this);
  m_pPhysicsWorld = nullptr;
  DeleteList(m_Active);
  DeleteList(m_Deactivated);
  MemoryManager::Free(m_pCreatedIds);
  m_pCreatedIds = nullptr;
  m_createdCount = 0;
  MemoryManager::Free(m_pTiles);
  m_pTiles = nullptr;
  m_tileCount = m_tileCapacity = 0;
  m_tileCache = -1;
}

// Takes the head each time, so no link of a freed instance is followed. The delete comes last
// because both calls before it still need the instance.
void CRoom::DeleteList(InstanceList& list) {
  while (list.m_pFirst != nullptr) {
    CInstance* const inst = list.m_pFirst;
    list.Remove(inst);
    Instance_RemoveFromTable(inst);
    delete inst;
  }
}

void CRoom::Free() {
  // Only the room that made the code deletes it. A copy made by CopyFrom has the flag off and just
  // forgets the pointer.
  if (m_ownsCode) delete m_pCode;
  m_pCode = nullptr;
  m_ownsCode = false;
  MemoryManager::Free(m_pCodeText);
  m_pCodeText = nullptr;
  MemoryManager::Free(m_pInstanceRecords);
  m_pInstanceRecords = nullptr;
  m_instanceRecordCount = 0;
  MemoryManager::Free(m_pTileRecords);
  m_pTileRecords = nullptr;
  m_tileRecordCount = 0;
  m_hasDefinition = false;
  Clear();
  MemoryManager::Free(m_pName);
  m_pName = nullptr;
}

void CRoom::SetCaption(const char* text) { ReplaceText(&m_pCaption, text); }
void CRoom::SetCode(const char* text) { ReplaceText(&m_pCodeText, text); }
void CRoom::SetName(const char* text) { ReplaceText(&m_pName, text); }

// Returns 1 when the room was read, and 0 when its record does not fit, its code text lies outside
// the data or the reader has gone bad. After a 0 the room may be partly filled, as nothing is
// rolled back.
int CRoom::LoadFromChunk(const uint8_t* base, uint32_t record) {
  Free();
  GameRecordReader file(base);
  const uint64_t at = record;
  // One check covers all the fixed offsets read from the room record below; the lists it points to
  // are checked record by record.
  if (!file.Fits(at, g_GameFile.bytecodeVersion >= 6 ? kRoomRecordPhysics : kRoomRecord)) return 0;
  SetName(file.Text(at));
  SetCaption(file.Text(at + 4));
  m_width = file.I32(at + 8);
  m_height = file.I32(at + 12);
  m_speed = file.I32(at + 16);
  m_persistent = file.U32(at + 20) != 0;
  m_colour = file.I32(at + 24);
  m_showColour = file.U32(at + 28) != 0;
  const uint32_t code = file.U32(at + 32);
  // The same field has two meanings: an index into the compiled code, with -1 for none, or else
  // the place of the source text.
  if (g_Code.bytecode || g_Code.native) {
    if (int32_t(code) != -1) {
      m_pCode = new CCode();
      m_pCode->InitFromIndex(int32_t(code), 0);
      m_ownsCode = true;
    }
  } else {
    // Tells a text place outside the data, which fails the load, from a missing text, which only
    // leaves the room without code.
    bool outside = false;
    const char* const text = GameFile_Text(code, &outside);
    if (outside) return 0;
    SetCode(text);
    if (m_pCodeText != nullptr) {
      // The code keeps a copy of its own: room_set_code replaces the
      // room's text, while the code still runs (and reports) the old one.
      m_pCode = new CCode();
      m_pCode->InitFromText(MemoryManager_StrDup(m_pCodeText, __FILE__, __LINE__), 0);
      m_pCode->m_ownsText = true;
      m_ownsCode = true;
    }
  }
  // Bit 2 is stored the other way round: flags of 1 enable the views and clear the display, flags
  // of 5 enable the views but do not clear it.
  const uint32_t flags = file.U32(at + 36);
  m_viewsEnabled = (flags & 1) != 0;
  m_clearViewBackground = (flags & 2) != 0;
  m_clearDisplay = (flags & 4) == 0;
  if (g_GameFile.bytecodeVersion >= 6) {
    m_physics = file.U32(at + 56) != 0;
    // Any float the file holds, NaN and the infinities too, gives a gravity.
    m_gravityX = Real_QuantityToInt32(file.F32(at + 76));
    m_gravityY = Real_QuantityToInt32(file.F32(at + 80));
    m_pixelToMetre = file.F32(at + 84);
    // The world is made from the speed, scale and gravity, so all of them must have been read
    // before this.
    if (m_physics) {
      m_pPhysicsWorld = Physics_CreateWorld(m_speed, m_pixelToMetre, float(m_gravityX), float(m_gravityY));
    }
  }

  // Background layers and views: at most 8 of each are read.
  const uint32_t backgrounds = file.U32(at + 40);
  // An offset of 0 means no list. A list is a count followed by one offset per entry, so entry 2
  // has its offset 4 + 4 * 2 = 12 bytes in. The sum is done in 64 bits so that a large offset
  // cannot wrap round.
  const uint32_t backgroundCount = backgrounds != 0 ? file.List(backgrounds) : 0;
  for (uint32_t i = 0; i < backgroundCount && i < uint32_t(kRoomBackgrounds) && !file.bad; i++) {
    const uint64_t b = file.U32(uint64_t(backgrounds) + 4 + 4 * uint64_t(i));
    // A record that does not fit ends the list, and the remaining layers keep the defaults that
    // Clear gave them.
    if (!file.Fits(b, kBackgroundRecord)) break;
    CRoomBackground& layer = m_pBackgrounds[i];
    layer.visible = file.U32(b) != 0;
    layer.foreground = file.U32(b + 4) != 0;
    layer.index = file.I32(b + 8);
    layer.x = float(file.I32(b + 12));
    layer.y = float(file.I32(b + 16));
    layer.htiled = file.U32(b + 20) != 0;
    layer.vtiled = file.U32(b + 24) != 0;
    layer.hspeed = float(file.I32(b + 28));
    layer.vspeed = float(file.I32(b + 32));
    layer.blend = 0xFFFFFF;
    layer.alpha = 1.0f;
    int32_t width = 0, height = 0;
    // A stretched layer is scaled to the room: a background 320 wide in a room 640 wide gets an
    // xscale of 2. A size of 0 is passed over to avoid dividing by it.
    if (file.U32(b + 36) != 0 && Background_GetSize(layer.index, &width, &height) != 0) {
      if (width > 0) layer.xscale = float(m_width) / float(width);
      if (height > 0) layer.yscale = float(m_height) / float(height);
    }
  }
  const uint32_t views = file.U32(at + 44);
  const uint32_t viewCount = views != 0 ? file.List(views) : 0;
  for (uint32_t i = 0; i < viewCount && i < uint32_t(kRoomViews) && !file.bad; i++) {
    const uint64_t v = file.U32(uint64_t(views) + 4 + 4 * uint64_t(i));
    if (!file.Fits(v, kViewRecord)) break;
    CView& view = m_pViews[i];
    view.visible = file.U32(v) != 0;
    view.xview = float(file.I32(v + 4));
    view.yview = float(file.I32(v + 8));
    view.wview = float(file.I32(v + 12));
    view.hview = float(file.I32(v + 16));
    view.xport = file.I32(v + 20);
    view.yport = file.I32(v + 24);
    view.wport = file.I32(v + 28);
    view.hport = file.I32(v + 32);
    view.hborder = file.I32(v + 36);
    view.vborder = file.I32(v + 40);
    view.hspeed = file.I32(v + 44);
    view.vspeed = file.I32(v + 48);
    view.object = file.I32(v + 52);
    view.angle = 0.0f;
  }

  // Instance records: each creation code becomes an entry of the code table.
  const uint32_t instances = file.U32(at + 48);
  const uint32_t instanceCount = instances != 0 ? file.List(instances) : 0;
  if (instanceCount != 0 && !file.bad) {
    m_pInstanceRecords = static_cast<RoomInstanceRecord*>(
        MemoryManager::Alloc(instanceCount * uint32_t(sizeof(RoomInstanceRecord)), __FILE__, __LINE__, MemoryFill::Zero));
    for (uint32_t i = 0; i < instanceCount; i++) {
      const uint64_t r = file.U32(uint64_t(instances) + 4 + 4 * uint64_t(i));
      if (!file.Fits(r, kInstanceRecord)) break;
      RoomInstanceRecord& rec = m_pInstanceRecords[i];
      rec.x = file.I32(r);
      rec.y = file.I32(r + 4);
      rec.object = file.I32(r + 8);
      rec.id = file.I32(r + 12);
      // Holds the table index that CreateFromRecord later hands to Code_GetByIndex, not the number
      // from the file.
      rec.code = Code_AddEntry(file.I32(r + 16), 0);
      rec.xscale = file.F32(r + 20);
      rec.yscale = file.F32(r + 24);
      rec.colour = file.U32(r + 28);
      rec.rotation = file.F32(r + 32);
      // The count rises only after a whole record is read, so a list that breaks off keeps the
      // records before the break and the zeroed rest is never used.
      m_instanceRecordCount = int32_t(i + 1);
    }
  }
  const uint32_t tiles = file.U32(at + 52);
  const uint32_t tileCount = tiles != 0 ? file.List(tiles) : 0;
  if (tileCount != 0 && !file.bad) {
    m_pTileRecords = static_cast<RoomTileRecord*>(
        MemoryManager::Alloc(tileCount * uint32_t(sizeof(RoomTileRecord)), __FILE__, __LINE__, MemoryFill::Zero));
    // Read in the same way as the instances. These stay records; CopyFrom makes the live tiles
    // from them.
    for (uint32_t i = 0; i < tileCount; i++) {
      const uint64_t r = file.U32(uint64_t(tiles) + 4 + 4 * uint64_t(i));
      if (!file.Fits(r, kTileRecord)) break;
      RoomTileRecord& rec = m_pTileRecords[i];
      rec.x = file.I32(r);
      rec.y = file.I32(r + 4);
      rec.background = file.I32(r + 8);
      rec.left = file.I32(r + 12);
      rec.top = file.I32(r + 16);
      rec.width = file.I32(r + 20);
      rec.height = file.I32(r + 24);
      rec.depth = file.I32(r + 28);
      rec.id = file.I32(r + 32);
      rec.xscale = file.F32(r + 36);
      rec.yscale = file.F32(r + 40);
      rec.colour = file.U32(r + 44);
      m_tileRecordCount = int32_t(i + 1);
    }
  }
  // CopyFrom creates instances and tiles from the records only when this is set.
  m_hasDefinition = true;
  return file.bad ? 0 : 1;
}

CInstance* CRoom::CreateFromRecord(const RoomInstanceRecord& record) {
  // A placed instance brings its own id; an id that is no instance id gets a
  // new one, and the counter never falls behind the ids in use.
  int32_t id = record.id;
  // An id 5 above the last one moves the counter up by 5; a valid id at or below it leaves the
  // counter alone.
  if (id < kFirstInstanceId) {
    id = Instance_NewId();
  } else if (uint32_t(id) > Room_GetLastInstanceID()) {
    Room_SetLastInstanceID(uint32_t(id));
  }
  CInstance* const inst = new CInstance(id, record.object, float(record.x), float(record.y));
  inst->m_pCreationCode = Code_GetByIndex(record.code);
  inst->m_imageXScale = record.xscale;
  inst->m_imageYScale = record.yscale;
  inst->m_imageBlend = record.colour & 0xFFFFFF;
  inst->m_imageAlpha = ColourAlpha(record.colour);
  inst->m_imageAngle = record.rotation;
  // The body is shaped with the image scales, so they must be set before this call.
  inst->CreatePhysicsBody(this);
  m_Active.InsertByDepth(inst);
  Instance_AddToTable(inst);
  return inst;
}

// The copy keeps the source's id and takes that id's place in the table. A deactivated one is
// appended without regard to depth, because UpdateActiveLists sorts it in when it becomes active
// again.
void CRoom::LinkCopy(const CInstance* source, bool deactivated) {
  CInstance* const inst = new CInstance(source->m_id, source->m_objectIndex, source->m_x, source->m_y);
  inst->CopyFrom(source, !deactivated);
  if (deactivated) {
    m_Deactivated.Append(inst);
  } else {
    m_Active.InsertByDepth(inst);
  }
  Instance_AddToTable(inst);
}

// With create set, instances and tiles are made from the source's records; otherwise its live
// tiles are copied. Live instances of the source follow in both cases. The source must be a
// different room, since Clear runs before anything is read from it. The name is not copied, and a
// null source leaves the room cleared.
void CRoom::CopyFrom(const CRoom* source, bool create) {
  Clear();
  if (source == nullptr) return;
  SetCaption(source->m_pCaption);
  m_speed = source->m_speed;
  m_width = source->m_width;
  m_height = source->m_height;
  m_persistent = source->m_persistent;
  m_colour = source->m_colour;
  m_showColour = source->m_showColour;
  SetCode(source->m_pCodeText);
  // Code this room owns is deleted before the pointer is overwritten, or it would leak. The new
  // pointer is only borrowed.
  if (m_ownsCode) delete m_pCode;
  m_pCode = source->m_pCode;
  m_ownsCode = false;
  m_physics = source->m_physics;
  m_gravityX = source->m_gravityX;
  m_gravityY = source->m_gravityY;
  m_pixelToMetre = source->m_pixelToMetre;
  // The world must exist before the instances are made below, because CreateFromRecord puts their
  // bodies into it.
  m_pPhysicsWorld = Physics_CopyWorld(source->m_pPhysicsWorld);
  for (int32_t i = 0; i < kRoomBackgrounds; i++) m_pBackgrounds[i] = source->m_pBackgrounds[i];
  m_viewsEnabled = source->m_viewsEnabled;
  m_clearViewBackground = source->m_clearViewBackground;
  m_clearDisplay = source->m_clearDisplay;
  for (int32_t i = 0; i < kRoomViews; i++) {
    // As in Clear, each view keeps its own surface id, so two rooms do not end up sharing the
    // source's.
    const int32_t surface = m_pViews[i].surfaceId;
    m_pViews[i] = source->m_pViews[i];
    m_pViews[i].surfaceId = surface;
  }

  // The records: always a copy of the source's.
  MemoryManager::Free(m_pInstanceRecords);
  MemoryManager::Free(m_pTileRecords);
  m_pInstanceRecords = CopyBlock(source->m_pInstanceRecords, source->m_instanceRecordCount);
  m_instanceRecordCount = m_pInstanceRecords != nullptr ? source->m_instanceRecordCount : 0;
  m_pTileRecords = CopyBlock(source->m_pTileRecords, source->m_tileRecordCount);
  m_tileRecordCount = m_pTileRecords != nullptr ? source->m_tileRecordCount : 0;
  m_hasDefinition = source->m_hasDefinition;

  if (create && source->m_hasDefinition) {
    if (m_instanceRecordCount > 0) {
      // One place per record is enough, as each record adds at most one id.
      m_pCreatedIds = static_cast<int32_t*>(
          MemoryManager::Alloc(uint32_t(m_instanceRecordCount) * sizeof(int32_t), __FILE__, __LINE__, MemoryFill::Zero));
    }
    for (int32_t i = 0; i < m_instanceRecordCount; i++) {
      const RoomInstanceRecord& record = m_pInstanceRecords[i];
      // A record without an object makes no instance and takes no place among the created ids, so
      // those are packed: three records with the middle one skipped give two ids.
      if (record.object < 0) continue;
      m_pCreatedIds[m_createdCount++] = CreateFromRecord(record)->m_id;
    }
    if (m_tileRecordCount > 0) {
      m_pTiles = static_cast<CTile*>(
          MemoryManager::Alloc(uint32_t(m_tileRecordCount) * sizeof(CTile), __FILE__, __LINE__, MemoryFill::Zero));
      // The array starts exactly full, so the first AddTile afterwards has to grow it.
      m_tileCount = m_tileCapacity = m_tileRecordCount;
      for (int32_t i = 0; i < m_tileRecordCount; i++) {
        const RoomTileRecord& record = m_pTileRecords[i];
        CTile& tile = m_pTiles[i];
        tile.x = float(record.x);
        tile.y = float(record.y);
        tile.depth = float(record.depth);
        tile.background = record.background;
        tile.left = record.left;
        tile.top = record.top;
        tile.width = record.width;
        tile.height = record.height;
        tile.id = record.id;
        tile.xscale = record.xscale;
        tile.yscale = record.yscale;
        tile.blend = int32_t(record.colour & 0xFFFFFF);
        tile.alpha = ColourAlpha(record.colour);
        tile.visible = true;
      }
    }
  } else if (!m_ownsDefinition && source->m_tileCount > 0) {
    // Also reached when create is set but the source has no definition; its live tiles are then
    // all there is to take.
    m_pTiles = CopyBlock(source->m_pTiles, source->m_tileCount);
    m_tileCount = m_tileCapacity = source->m_tileCount;
  }

  // Live instances of the source (rooms given instances at run time). One
  // that stands for a record already made into an instance is not doubled.
  for (const CInstance* inst = source->m_Active.m_pFirst; inst != nullptr; inst = inst->m_pNext) {
    bool made = false;
    for (int32_t i = 0; i < m_createdCount && !made; i++) made = m_pCreatedIds[i] == inst->m_id;
    if (!made) LinkCopy(inst, false);
  }
  for (const CInstance* inst = source->m_Deactivated.m_pFirst; inst != nullptr; inst = inst->m_pNext) {
    LinkCopy(inst, true);
  }
}

// --- Instances ------------------------------------------------------------------------------

CInstance* CRoom::CreateInstance(int32_t object, float x, float y) {
  // Always a new id, unlike a placed instance. The room owns the result once it is linked, and
  // frees it through DeleteInstance, the sweep of marked instances or DeleteList.
  CInstance* const inst = new CInstance(Instance_NewId(), object, x, y);
  inst->CreatePhysicsBody(this);
  m_Active.InsertByDepth(inst);
  Instance_AddToTable(inst);
  return inst;
}

int32_t CRoom::AddInstanceRecord(int32_t object, float x, float y) {
  const int32_t count = m_instanceRecordCount;
  // The block may move here, so a reference to an earlier record does not survive this call.
  MemoryManager::Resize(&m_pInstanceRecords, uint32_t(count + 1) * sizeof(RoomInstanceRecord), __FILE__, __LINE__);
  RoomInstanceRecord& record = m_pInstanceRecords[count];
  record.x = Real_QuantityToInt32(x);
  record.y = Real_QuantityToInt32(y);
  record.object = object;
  record.id = Instance_NewId();
  record.code = -1;
  record.xscale = 1.0f;
  record.yscale = 1.0f;
  // Full alpha and white: CreateFromRecord turns it into an alpha of 1 and a blend of 0xFFFFFF.
  record.colour = 0xFFFFFFFFu;
  record.rotation = 0.0f;
  m_instanceRecordCount = count + 1;
  m_hasDefinition = true;
  // Only the record: the rooms of the table are never played, and a live
  // instance here would be copied into the run copy beside the one made from
  // the record, while it stayed in the id table outside every played room.
  return record.id;
}

// The flag picks the list, so it must agree with the list the instance is really in. After a flag
// change that holds only once UpdateActiveLists has run.
void CRoom::DeleteInstance(CInstance* inst) {
  Instance_RemoveFromTable(inst);
  if (inst->m_deactivated) {
    m_Deactivated.Remove(inst);
  } else {
    m_Active.Remove(inst);
  }
  delete inst;
}

void CRoom::RemoveMarkedInstances() {
  // Nothing marked, nor a marked instance linked in, since the last sweep.
  const uint64_t marks = g_Instances.marks;
  // Makes repeated calls cheap. The count was read before the loop, so a mark made during the
  // sweep leaves the two unequal and the next call sweeps again.
  if (m_Active.m_marksSwept == marks) return;
  CInstance* inst = m_Active.m_pFirst;
  while (inst != nullptr) {
    CInstance* const next = inst->m_pNext;
    if (inst->m_marked) {
      // The pending list holds plain pointers, so the entry must go before the instance is
      // deleted, or a later pass would use freed memory.
      Instance_RemovePending(ePendingObjectChange, inst);
      m_Active.Remove(inst);
      Instance_RemoveFromTable(inst);
      delete inst;
    }
    inst = next;
  }
  m_Active.m_marksSwept = marks;
}

// Moves instances whose flag no longer matches their list. Reactivated ones go first; the second
// pass meets them again but leaves them, as their flag is off. The id table is not touched, so a
// deactivated instance keeps its entry.
void CRoom::UpdateActiveLists() {
  for (CInstance* inst = m_Deactivated.m_pFirst; inst != nullptr;) {
    CInstance* const next = inst->m_pNext;
    if (!inst->m_deactivated) {
      m_Deactivated.Remove(inst);
      m_Active.InsertByDepth(inst);
      CObject* const obj = Object_FindById(inst->m_objectIndex);
      if (obj != nullptr) obj->AddInstance(inst);
    }
    inst = next;
  }
  for (CInstance* inst = m_Active.m_pFirst; inst != nullptr;) {
    CInstance* const next = inst->m_pNext;
    if (inst->m_deactivated) {
      m_Active.Remove(inst);
      m_Deactivated.Append(inst);
      // Looked up by m_listObject and not by m_objectIndex as above, since the two can differ and
      // the instance has to leave the list it is in.
      CObject* const obj = Object_FindById(inst->m_listObject);
      if (obj != nullptr) obj->RemoveInstance(inst);
    }
    inst = next;
  }
}

void CRoom::DeleteActiveInstances() { DeleteList(m_Active); }
void CRoom::DeleteDeactivatedInstances() { DeleteList(m_Deactivated); }

// --- Tiles ------------------------------------------------------------------------------------

int32_t CRoom::AddTileRecord(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, float x,
                             float y, float depth, float xscale, float yscale, uint32_t colour) {
  const int32_t count = m_tileRecordCount;
  MemoryManager::Resize(&m_pTileRecords, uint32_t(count + 1) * sizeof(RoomTileRecord), __FILE__, __LINE__);
  RoomTileRecord& record = m_pTileRecords[count];
  // Records hold whole numbers while live tiles hold floats, so the position and depth lose any
  // fraction here.
  record.x = Real_QuantityToInt32(x);
  record.y = Real_QuantityToInt32(y);
  record.background = background;
  record.left = left;
  record.top = top;
  record.width = width;
  record.height = height;
  record.depth = Real_QuantityToInt32(depth);
  record.id = Room_NewTileID();
  record.xscale = xscale;
  record.yscale = yscale;
  record.colour = colour;
  m_tileRecordCount = count + 1;
  m_hasDefinition = true;
  return record.id;
}

// Drops only the records; live tiles already made from them stay.
void CRoom::ClearTileRecords() {
  MemoryManager::Free(m_pTileRecords);
  m_pTileRecords = nullptr;
  m_tileRecordCount = 0;
}

// Returns the tile's index, not its id, and the index holds only until tiles are deleted or
// sorted. The tile passed in must not lie in this room's own array, because growing may move that
// array before the tile is copied.
int32_t CRoom::AddTile(const CTile& tile) {
  if (m_tileCount == m_tileCapacity) {
    m_tileCapacity += kTileGrowStep;
    MemoryManager::Resize(&m_pTiles, uint32_t(m_tileCapacity) * sizeof(CTile), __FILE__, __LINE__);
  }
  CTile& added = m_pTiles[m_tileCount];
  added = tile;
  added.id = Room_NewTileID();
  m_tileCache = m_tileCount;
  return m_tileCount++;
}

// Tries the last tile found first, which makes repeated calls for one tile cheap. The id is
// compared again, so a stale index is never returned. Gives -1 when no tile has the id.
int32_t CRoom::FindTileIndex(int32_t id) {
  if (m_tileCache >= 0 && m_tileCache < m_tileCount && m_pTiles[m_tileCache].id == id) return m_tileCache;
  for (int32_t i = 0; i < m_tileCount; i++) {
    if (m_pTiles[i].id == id) {
      m_tileCache = i;
      return i;
    }
  }
  return -1;
}

// An index out of range is ignored. Every later tile moves down by one, so indices above this one
// change.
void CRoom::DeleteTile(int32_t index) {
  if (index < 0 || index >= m_tileCount) return;
  // With 5 tiles, deleting index 1 moves 5 - 1 - 1 = 3 tiles down; deleting the last one moves
  // none.
  std::memmove(static_cast<void*>(&m_pTiles[index]), &m_pTiles[index + 1], size_t(m_tileCount - index - 1) * sizeof(CTile));
  m_tileCount--;
  m_tileCache = -1;
  if (m_tileCount == 0) {
    MemoryManager::Free(m_pTiles);
    m_pTiles = nullptr;
    m_tileCapacity = 0;
  }
}

// A layer is just the tiles whose depth is exactly equal, with no tolerance. Giving it the depth
// of another layer merges the two for good. The array order is not changed here, so it may no
// longer follow depth until SortTiles runs.
void CRoom::SetTileLayerDepth(float depth, float newDepth) {
  for (int32_t i = 0; i < m_tileCount; i++) {
    if (m_pTiles[i].depth == depth) m_pTiles[i].depth = newDepth;
  }
}

void CRoom::ShiftTileLayer(float depth, float dx, float dy) {
  for (int32_t i = 0; i < m_tileCount; i++) {
    if (m_pTiles[i].depth != depth) continue;
    m_pTiles[i].x += dx;
    m_pTiles[i].y += dy;
  }
}

void CRoom::ShowTileLayer(float depth) {
  for (int32_t i = 0; i < m_tileCount; i++) {
    if (m_pTiles[i].depth == depth) m_pTiles[i].visible = true;
  }
}

// Hidden tiles stay in the array, and FindTileLayer and the delete methods still find them.
void CRoom::HideTileLayer(float depth) {
  for (int32_t i = 0; i < m_tileCount; i++) {
    if (m_pTiles[i].depth == depth) m_pTiles[i].visible = false;
  }
}

void CRoom::DeleteTileLayer(float depth) {
  // Runs from the end because DeleteTile shifts later tiles down; going forwards would skip the
  // tile after each deleted one.
  for (int32_t i = m_tileCount - 1; i >= 0; i--) {
    if (m_pTiles[i].depth == depth) DeleteTile(i);
  }
}

// Deletes all tiles of the layer that cover the point, not just the nearest one that FindTileLayer
// would pick.
void CRoom::DeleteTileLayerAt(float depth, float x, float y) {
  for (int32_t i = m_tileCount - 1; i >= 0; i--) {
    if (m_pTiles[i].depth == depth && TileContains(m_pTiles[i], x, y)) DeleteTile(i);
  }
}

// Among the layer's tiles covering the point, picks the one whose centre is nearest; on a tie the
// earlier tile wins. Gives -1 when none covers it.
int32_t CRoom::FindTileLayer(float depth, float x, float y) const {
  int32_t found = -1;
  float best = 0.0f;
  for (int32_t i = 0; i < m_tileCount; i++) {
    const CTile& tile = m_pTiles[i];
    if (tile.depth != depth || !TileContains(tile, x, y)) continue;
    // Squared distances are enough for comparing. A 32 by 32 tile at 0, 0 with scale 1 and the
    // point 10, 16 gives 6 and 0, so a distance of 36.
    const float cx = tile.x + float(tile.width) * tile.xscale / 2.0f - x;
    const float cy = tile.y + float(tile.height) * tile.yscale / 2.0f - y;
    const float distance = cx * cx + cy * cy;
    if (found < 0 || distance < best) {
      found = i;
      best = distance;
    }
  }
  return found;
}

// Puts the largest depth first. The first pass leaves a sorted array alone, remembered index
// included, so calling this often costs little.
void CRoom::SortTiles() {
  bool sorted = true;
  for (int32_t i = 1; i < m_tileCount && sorted; i++) sorted = !(m_pTiles[i].depth > m_pTiles[i - 1].depth);
  if (sorted) return;
  // Stable: a tile moves back only past tiles of a smaller depth.
  for (int32_t i = 1; i < m_tileCount; i++) {
    // Held as a copy, since the loop below overwrites its slot. Depths 5, 10, 10 become 10, 5, 10
    // and then 10, 10, 5, with the two tens in their old order.
    const CTile tile = m_pTiles[i];
    int32_t k = i;
    while (k > 0 && tile.depth > m_pTiles[k - 1].depth) {
      m_pTiles[k] = m_pTiles[k - 1];
      k--;
    }
    m_pTiles[k] = tile;
  }
  // The tiles have moved, so the remembered index may now point at another tile.
  m_tileCache = -1;
}

// Moves each layer by one step of its speed, hidden layers too. The position is not wrapped, so it
// keeps growing while the speed is not 0.
void CRoom::ScrollBackgrounds() {
  for (int32_t i = 0; i < kRoomBackgrounds; i++) {
    m_pBackgrounds[i].x += m_pBackgrounds[i].hspeed;
    m_pBackgrounds[i].y += m_pBackgrounds[i].vspeed;
  }
}
