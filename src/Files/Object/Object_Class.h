// CObject: the template of instances: default sprite, mask, depth and flags,
// the parent object, the physics settings and the event table, with the two
// lists of instances that the game step and the instance builtins walk.
#pragma once

#include <cstdint>

#include "Memory/SLinkedList.h"

class CEvent;
class CInstance;

// Flag bits.
constexpr uint32_t kObjectSolid = 1;
constexpr uint32_t kObjectVisible = 2;
constexpr uint32_t kObjectPersistent = 4;

struct ObjectShapePoint {
  float x;
  float y;
};

class CObject {
 public:
  explicit CObject(int32_t index);
  ~CObject();  // Clear
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

  // Defaults back; every event deleted; both instance lists emptied (the
  // instances themselves untouched).
  void Clear();
  // Fills the object from its OBJT record at file offset `record` of the image
  // at base. 1 on success; 0 (the file marked damaged) when a count, offset or
  // subtype of the record does not fit.
  int Load(const uint8_t* base, uint32_t record);
  // A copy of the text, or none for an empty or missing text.
  void SetName(const char* name);
  const char* GetName() const { return m_pName; }

  // The event of the object's own table: none for an empty slot or a subtype
  // beyond the table; a negative subtype or a kind above 11 is reported as
  // "Invalid event argument" (fatal).
  CEvent* GetEvent(int32_t kind, int32_t subtype) const;
  // The event from the object or its nearest ancestor that has it (for
  // collisions also with the other object's ancestors, as Event_Find).
  CEvent* FindEvent(int32_t kind, int32_t subtype) const;
  // Whether the object or an ancestor has the event itself.
  bool HasEvent(int32_t kind, int32_t subtype) const;
  // 1 when index is on the parent chain.
  int HasAncestor(int32_t index) const;
  // The parent object, or null (a negative index or one without an object).
  CObject* GetParent() const;
  // Compiles every present event of text games; 0 at the first failure.
  int CompileEvents();

  // Enters inst in this object's own list and in the all-instances lists of
  // the object and every ancestor; RemoveInstance takes it out of the lists it
  // entered. Both are no-ops when the instance is already in / out.
  void AddInstance(CInstance* inst);
  void RemoveInstance(CInstance* inst);

  uint32_t m_flags = kObjectVisible;
  int32_t m_spriteIndex = -1;
  int32_t m_depth = 0;
  int32_t m_parentIndex = -1;
  int32_t m_maskIndex = -1;
  char* m_pName = nullptr;  // memory-manager copy, or none
  int32_t m_index;

  // Physics settings (kept for the physics body of instances).
  bool m_usesPhysics = false;
  bool m_sensor = false;
  int32_t m_shape = 0;  // 0 circle, 1 box, 2 polygon
  int32_t m_collisionGroup = 0;
  float m_density = 0.0f;
  float m_restitution = 0.0f;
  float m_linearDamping = 0.0f;
  float m_angularDamping = 0.0f;
  float m_friction = 0.0f;
  bool m_awake = false;
  bool m_kinematic = false;
  int32_t m_shapePointCount = 0;
  ObjectShapePoint* m_pShapePoints = nullptr;  // memory-manager block, or none

  // Event table: per kind, an array of m_eventCount[kind] events by subtype.
  int32_t m_eventCount[12] = {};
  CEvent** m_ppEvents[12] = {};

  SLinkedList<CInstance> m_Instances;     // instances of exactly this object, oldest first
  SLinkedList<CInstance> m_AllInstances;  // instances of this object and its descendants
};
