// CRoom: the stage on which instances live: size, speed, caption and colour,
// 8 background layers, 8 views, a creation code, the records of the instances
// and tiles it starts with, and the live instances and tiles of a running
// copy.
//
// The room table holds definition rooms, built from the ROOM chunk or at run
// time; they are never played. A room is entered through a run copy made by
// CopyFrom with the create flag, which turns the records into live instances
// and tiles. Every room keeps its own copy of the records, so a copy never
// refers into another room's memory; the creation code belongs to the
// definition room and run copies share it.
#pragma once

#include <cstdint>

#include "Files/Object/Instance_Class.h"

class CPhysicsWorld;
class IValueStream;

class CCode;

constexpr int32_t kRoomBackgrounds = 8;
constexpr int32_t kRoomViews = 8;

struct CRoomBackground {
  bool visible = false;
  bool foreground = false;
  int32_t index = -1;
  float x = 0.0f;
  float y = 0.0f;
  bool htiled = true;
  bool vtiled = true;
  float hspeed = 0.0f;
  float vspeed = 0.0f;
  float xscale = 1.0f;
  float yscale = 1.0f;
  int32_t blend = 0xFFFFFF;
  float alpha = 1.0f;
};

struct CView {
  bool visible = false;
  float xview = 0.0f;
  float yview = 0.0f;
  float wview = 640.0f;
  float hview = 480.0f;
  int32_t xport = 0;
  int32_t yport = 0;
  int32_t wport = 640;
  int32_t hport = 480;
  float angle = 0.0f;
  int32_t hborder = 32;
  int32_t vborder = 32;
  int32_t hspeed = -1;
  int32_t vspeed = -1;
  int32_t object = -1;
  int32_t surfaceId = -1;  // set at construction, left alone by Clear and copies
};

struct CTile {
  float x;
  float y;
  int32_t background;
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  float depth;
  int32_t id;
  float xscale;
  float yscale;
  int32_t blend;
  float alpha;
  bool visible;
};

// An instance the room starts with. code is a code-table index (-1: none).
struct RoomInstanceRecord {
  int32_t x;
  int32_t y;
  int32_t object;  // negative: no instance is made
  int32_t id;
  int32_t code;
  float xscale;
  float yscale;
  uint32_t colour;  // blend in the low 24 bits, alpha 0..255 in the top byte
  float rotation;
};

struct RoomTileRecord {
  int32_t x;
  int32_t y;
  int32_t background;
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  int32_t depth;
  int32_t id;
  float xscale;
  float yscale;
  uint32_t colour;
};

class CRoom {
 public:
  CRoom();
  ~CRoom();  // Free
  CRoom(const CRoom&) = delete;
  CRoom& operator=(const CRoom&) = delete;

  // Defaults back; every active and deactivated instance deleted (out of the
  // id table first); created ids and live tiles emptied. Name, records and
  // creation code stay.
  void Clear();
  // Builds a definition room from its ROOM record at file offset `record`.
  // 1 on success; 0 when a list or record does not fit the image.
  int LoadFromChunk(const uint8_t* base, uint32_t record);
  // Makes this room a copy of source; with create, the records become live
  // instances and tiles (the room start copy).
  void CopyFrom(const CRoom* source, bool create);
  // Everything released: caption, code text and owned code, records, Clear.
  void Free();
  // The saved form of a run copy (Room_Serialise.cpp): caption, size, speed,
  // flags, colour, code text, the 8 layers, the 8 views, the live tiles, the
  // active and the deactivated instances (destroyed ones are left out).
  void Serialise(IValueStream* buffer) const;
  // Fills a new, empty room from its saved form. Instances enter neither
  // their object lists nor the id table, tiles keep their saved ids and the
  // id counters do not move: the caller enters what the room holds. An
  // instance goes to the active or the deactivated list by its own flag.
  // 1 on success; 0 when the data is short or broken (what was read stays in
  // the room, for the caller to free).
  int DeSerialise(IValueStream* buffer);
  void SetCaption(const char* text);
  void SetCode(const char* text);
  void SetName(const char* text);

  // --- Instances ---------------------------------------------------------------------
  // A new instance with the next id, linked by depth and entered in the id table.
  CInstance* CreateInstance(int32_t object, float x, float y);
  // room_instance_add: a record with the next id, made into an instance when
  // the room is entered.
  int32_t AddInstanceRecord(int32_t object, float x, float y);
  void DeleteInstance(CInstance* inst);
  void RemoveMarkedInstances();
  void UpdateActiveLists();
  void DeleteActiveInstances();
  void DeleteDeactivatedInstances();

  // --- Tiles ---------------------------------------------------------------------------
  int32_t AddTileRecord(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, float x, float y,
                        float depth, float xscale, float yscale, uint32_t colour);
  void ClearTileRecords();
  int32_t AddTile(const CTile& tile);
  int32_t FindTileIndex(int32_t id);
  void DeleteTile(int32_t index);
  void SetTileLayerDepth(float depth, float newDepth);
  void ShiftTileLayer(float depth, float dx, float dy);
  void ShowTileLayer(float depth);
  void HideTileLayer(float depth);
  void DeleteTileLayer(float depth);
  void DeleteTileLayerAt(float depth, float x, float y);
  int32_t FindTileLayer(float depth, float x, float y) const;
  void SortTiles();

  void ScrollBackgrounds();

  int32_t m_tileCache = -1;
  char* m_pCaption = nullptr;  // memory-manager copy, or none
  int32_t m_speed = 30;
  int32_t m_width = 640;
  int32_t m_height = 480;
  bool m_persistent = false;
  int32_t m_colour = 0xC0C0C0;
  bool m_showColour = true;
  CRoomBackground* m_pBackgrounds;  // kRoomBackgrounds, owned
  bool m_viewsEnabled = false;
  bool m_clearViewBackground = false;
  bool m_clearDisplay = false;
  CView* m_pViews;  // kRoomViews, owned
  char* m_pCodeText = nullptr;  // memory-manager copy, or none
  CCode* m_pCode = nullptr;     // owned when m_ownsCode (the definition room)
  bool m_ownsCode = false;
  bool m_physics = false;
  int32_t m_gravityX = 0;
  int32_t m_gravityY = 0;
  float m_pixelToMetre = 0.0f;
  CPhysicsWorld* m_pPhysicsWorld = nullptr;  // owned; none without physics

  InstanceList m_Active;       // sorted by depth
  InstanceList m_Deactivated;  // in order of deactivation
  int32_t* m_pCreatedIds = nullptr;  // ids made from the records by the last create copy
  int32_t m_createdCount = 0;

  int32_t m_tileCount = 0;
  int32_t m_tileCapacity = 0;
  CTile* m_pTiles = nullptr;  // memory-manager block

  int32_t m_tileRecordCount = 0;
  RoomTileRecord* m_pTileRecords = nullptr;  // memory-manager block, owned
  int32_t m_instanceRecordCount = 0;
  RoomInstanceRecord* m_pInstanceRecords = nullptr;  // memory-manager block, owned
  bool m_hasDefinition = false;  // the room has records to create from (loaded, added or copied)
  char* m_pName = nullptr;       // memory-manager copy, or none
  bool m_ownsDefinition = false; // made by room_duplicate

 private:
  CInstance* CreateFromRecord(const RoomInstanceRecord& record);
  void LinkCopy(const CInstance* source, bool deactivated);
  void DeleteList(InstanceList& list);
};
