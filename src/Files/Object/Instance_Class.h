// Instances: one running instance of an object in the current room, the
// room's depth-ordered list of active instances, and the global id table.
//
// This is the part of the instance that code execution relies on: the id, the
// object index, the marked (destroyed) and deactivated flags, the instance's
// own variable map and its links in the room's list. The game world's fields
// (position, motion, sprite, alarms, paths, timelines) join it with the rooms.
#pragma once

#include <cstdint>

class CVariableList;

class CInstance {
 public:
  // A new instance of object index (-1 is stored as 0) at (x, y), with an
  // empty variable map. It is in no list and not in the id table yet.
  CInstance(int32_t id, int32_t objectIndex, float x, float y);
  // Deletes the variable map. The caller unlinks the instance from the room
  // list and the id table first.
  ~CInstance();
  CInstance(const CInstance&) = delete;
  CInstance& operator=(const CInstance&) = delete;

  bool m_marked = false;       // destroyed: takes part in nothing; freed after the stage
  bool m_deactivated = false;  // out of play, not in the room's active list
  uint64_t m_creationStamp = 0;
  int32_t m_id = 0;
  int32_t m_objectIndex = 0;
  float m_x = 0.0f;
  float m_y = 0.0f;
  CVariableList* m_pVariables = nullptr;  // owned
  CInstance* m_pNext = nullptr;           // links in the room's InstanceList
  CInstance* m_pPrev = nullptr;
  float m_depth = 0.0f;
  float m_sortDepth = 0.0f;  // the depth the instance is linked under
};

// A room's active instances in ascending sort depth; equal depths keep the
// order in which they were linked.
struct InstanceList {
  CInstance* m_pFirst = nullptr;
  CInstance* m_pLast = nullptr;
  int32_t m_Count = 0;

  // Links inst in front of the first instance with a greater sort depth, or at
  // the end; its sort depth becomes its depth.
  void InsertByDepth(CInstance* inst);
  // Unlinks inst (which must be in this list).
  void Remove(CInstance* inst);
};

// The running room's active list. It points at an empty list of its own until
// the room area points it at the running room's list.
extern InstanceList* g_pRunInstances;

// The id table: a hash of 512 buckets from instance id to instance.
void Instance_AddToTable(CInstance* inst);
void Instance_RemoveFromTable(CInstance* inst);
// The instance with this id, or null (also for a negative id).
CInstance* Instance_FindById(int32_t id);
// Teardown: every instance of the id table is destroyed; the table and the
// running room's list are emptied.
void Instance_FreeAll();

// Installs the game world that the variable accessors and the with statement
// walk (g_pVariableWorld): instance variable maps, the flags, lookup by id, the
// running room's list and the instances of an object.
void Instance_Init();
