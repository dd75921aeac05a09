// Instances: one running instance of an object in the current room, the
// room's depth-ordered list of active instances, the global id table, the
// event-pass stamp and the pending lists that the game step applies between
// its stages.
//
// An instance is in up to three kinds of list: the id table, the active (or
// deactivated) list of its room, and the instance lists of its object and of
// every ancestor of that object (CObject::AddInstance). Objects are always
// reached through their index (Object_FindById), never through a pointer kept
// in the instance, so an instance whose object was deleted keeps its object
// index and simply finds no object any more.
#pragma once

#include <cstdint>

class CCode;
class CPhysicsObject;
class CSkeletonInstance;
class IValueStream;
class CRoom;
class CVariableList;
struct InstanceList;

constexpr int32_t kInstanceAlarmCount = 12;
constexpr int32_t kFirstInstanceId = 100000;

// Targets of instance builtins, with and variable access.
constexpr int32_t kTargetSelf = -1;
constexpr int32_t kTargetOther = -2;
constexpr int32_t kTargetAll = -3;
constexpr int32_t kTargetNoone = -4;

class CInstance {
 public:
  // A new instance of object index (-1 is stored as 0) at (x, y) with the
  // defaults of a new instance and the object's sprite, mask, depth and flags;
  // it enters its object's lists, but neither a room list nor the id table.
  CInstance(int32_t id, int32_t objectIndex, float x, float y);
  // An empty instance for a saved game to fill (Load): the defaults of a new
  // instance, no object, in no list.
  CInstance();
  // Leaves the object lists and the pending lists; deletes the variable map.
  // The caller unlinks the instance from the room list and the id table first.
  ~CInstance();
  CInstance(const CInstance&) = delete;
  CInstance& operator=(const CInstance&) = delete;

  // Leaves the old object's lists, takes the index (-1 becomes 0) and, when
  // the object exists, its mask, depth, flags and sprite; enters the new
  // object's lists when asked.
  void SetObject(int32_t objectIndex, bool enterLists);
  // instance_change: the new object's settings now; the lists follow when the
  // pending object changes are applied (ApplyObjectChange).
  void ChangeObject(int32_t objectIndex);
  void ApplyObjectChange();
  // Takes the state of source (id included; not the stamp, the links, the
  // sort depth, the destroy-event-done flag or the pending old object); leaves
  // its object lists first and enters them again when asked.
  void CopyFrom(const CInstance* source, bool enterLists);

  // The saved form (Instance_Save.cpp): s32 id, s32 deactivated, s32 object
  // index, the fields, then the variable map. Load takes the object with
  // SetObject (entering its lists only when asked and not deactivated) and
  // overwrites every field; 0 when the data is short or broken, or the id is
  // no instance id.
  void Save(IValueStream* buffer) const;
  int Load(IValueStream* buffer, bool enterLists);

  // Alarm i for 0 <= i <= 11, else -1 / nothing.
  int32_t GetAlarm(int32_t i) const;
  void SetAlarm(int32_t i, int32_t value);

  // Setters that mark the bounding box dirty when the value changes.
  void SetPosition(float x, float y);
  void SetImageXScale(float scale);
  void SetImageYScale(float scale);
  void SetImageAngle(float angle);
  void SetMaskIndex(int32_t index);
  // Stored clamped to 0 .. 1.
  void SetPathPosition(float position);
  void SetPathPositionPrevious(float position);
  void SetPathSpeed(float speed) { m_pathSpeed = speed; }
  // Stores the sprite index; image_index restarts at 0 when it is not below
  // the sprite's frame count (0 for a missing sprite).
  void SetSprite(int32_t index);
  // The sprite's frame count, 0 without an existing sprite.
  int32_t GetImageNumber() const;
  // The skeleton state for the instance's sprite (Instance_Skeleton.cpp):
  // made on first use and again when the sprite's skeleton data changed;
  // null when the sprite is not a valid skeleton sprite.
  CSkeletonInstance* GetSkeletonAnimation();
  // Recomputes the bounding box from the collision sprite when it is dirty
  // (built with the instance's motion and collisions).
  void ComputeBoundingBox();

  // A body in the room's physics world from the object's physics settings,
  // when the object uses physics, the sprite exists and the room has a world
  // (Room/Instance_Physics.cpp). Rebuilding destroys the body first.
  void CreatePhysicsBody(CRoom* room);
  void RebuildPhysicsBody(CRoom* room);

  // The members are laid out so that what every frame's passes read (the
  // flags, the links, image, position, motion and path position: animation,
  // event walks, motion and drawing) lies in the first two cache lines.

  // Flags.
  bool m_bboxDirty = true;
  bool m_visible = false;
  bool m_solid = false;
  bool m_persistent = false;
  bool m_marked = false;            // destroyed: takes part in nothing; freed after the stage
  bool m_deactivated = false;       // out of play, not in the room's active list
  bool m_destroyEventDone = false;  // the destroy event runs once
  bool m_carriedOver = false;       // a persistent instance moved into a new room: no create event
  bool m_created = false;           // its create event was performed
  bool m_inObjectLists = false;     // entered in the lists of m_listObject and its ancestors
  bool m_timelineRunning = false;
  bool m_outsideRoom = false;
  uint64_t m_creationStamp = 0;
  int32_t m_id = 0;
  int32_t m_objectIndex = 0;

  // Links in the room's InstanceList (or its deactivated list), and that list.
  CInstance* m_pNext = nullptr;
  CInstance* m_pPrev = nullptr;
  float m_depth = 0.0f;

  // Sprite and image.
  int32_t m_spriteIndex = -1;
  float m_imageIndex = 0.0f;
  float m_imageSpeed = 1.0f;

  // Position and motion.
  float m_x = 0.0f;
  float m_y = 0.0f;
  float m_xPrevious = 0.0f;
  float m_yPrevious = 0.0f;
  float m_hspeed = 0.0f;
  float m_vspeed = 0.0f;
  float m_friction = 0.0f;
  float m_gravity = 0.0f;
  int32_t m_pathIndex = -1;
  float m_pathPosition = 0.0f;
  float m_pathPositionPrevious = 0.0f;
  float m_imageXScale = 1.0f;
  float m_imageYScale = 1.0f;
  float m_imageAngle = 0.0f;
  float m_imageAlpha = 1.0f;
  uint32_t m_imageBlend = 0xFFFFFF;

  // The rest.
  InstanceList* m_pOwnerList = nullptr;
  float m_sortDepth = 0.0f;  // the depth the instance is linked under
  int32_t m_listObject = -1;        // the object whose lists hold the instance
  int32_t m_pendingOldObject = -1;  // the object before a change not yet applied, -1 none
  CPhysicsObject* m_pPhysicsBody = nullptr;  // body in its room's physics world, owned (none without physics)
  CSkeletonInstance* m_pSkeleton = nullptr;  // skeleton state of a skeleton sprite, owned (made on first use)
  int32_t m_maskIndex = -1;
  bool m_precise = false;
  float m_xStart = 0.0f;
  float m_yStart = 0.0f;
  float m_direction = 0.0f;
  float m_speed = 0.0f;
  float m_gravityDirection = 270.0f;
  int32_t m_bboxLeft = 0;
  int32_t m_bboxTop = 0;
  int32_t m_bboxRight = 0;
  int32_t m_bboxBottom = 0;

  int32_t m_alarms[kInstanceAlarmCount];
  CVariableList* m_pVariables = nullptr;  // owned

  // Path.
  float m_pathSpeed = 0.0f;
  float m_pathScale = 1.0f;
  float m_pathOrientation = 0.0f;
  int32_t m_pathEndAction = 0;
  float m_pathXStart = 0.0f;
  float m_pathYStart = 0.0f;

  // Timeline.
  int32_t m_timelineIndex = -1;
  float m_timelinePrevious = 0.0f;
  float m_timelinePosition = 0.0f;
  float m_timelineSpeed = 1.0f;
  bool m_timelineLoop = false;

  CCode* m_pCreationCode = nullptr;  // given by the room; belongs to the code table
};

// A room's instances linked through their m_pNext / m_pPrev. The active list
// is kept in ascending sort depth (equal depths keep their linking order).
struct InstanceList {
  CInstance* m_pFirst = nullptr;
  CInstance* m_pLast = nullptr;
  int32_t m_Count = 0;
  // g_Instances.marks when the list was last swept of its marked instances.
  uint64_t m_marksSwept = ~uint64_t(0);

  // Links inst in front of the first instance with a greater sort depth, or at
  // the end; its sort depth becomes its depth.
  void InsertByDepth(CInstance* inst);
  // Links inst after the last instance (the deactivated list).
  void Append(CInstance* inst);
  // Unlinks inst; nothing when inst is not in this list.
  void Remove(CInstance* inst);
  bool Holds(const CInstance* inst) const { return inst->m_pOwnerList == this; }
};

// The instances' shared state.
struct InstanceState {
  // The running room's active list; an empty list of its own without a room.
  InstanceList* pRunList;
  // Advances whenever an instance is marked destroyed (Instance_Mark) and
  // whenever a marked instance is linked into an InstanceList: a list swept of
  // its marked instances while the count stood where it stands holds none.
  uint64_t marks;
  // The event-pass stamp (Instance_TakePassStamp).
  uint64_t passStamp;
  // The last instance id given out (Instance_NewId); the game file and a
  // loaded game set it through Room_SetLastInstanceID.
  uint32_t lastId;
};
extern InstanceState g_Instances;
// Points g_Instances.pRunList at a room's active list (null: the empty list).
void Instance_SetRunList(InstanceList* list);

// --- The id table ------------------------------------------------------------------
// A hash of 512 buckets from instance id to instance. Ids are unique in it: an
// instance whose id is already held by another gets a new id first (reported
// on the debug console).
void Instance_AddToTable(CInstance* inst);
void Instance_RemoveFromTable(CInstance* inst);
// The instance with this id, or null (also for a negative id).
CInstance* Instance_FindById(int32_t id);
// The next free instance id: the counter (g_Instances.lastId) plus one.
int32_t Instance_NewId();
// Teardown: every instance still in the id table is unlinked and destroyed.
void Instance_FreeAll();
// Teardown, last: Instance_FreeAll, then the id table and the pending lists
// themselves (made again on next use).
void Instance_FreeTables();

// --- Event-pass stamp ---------------------------------------------------------------
// A pass takes the stamp and skips instances whose creation stamp is above it,
// so instances created during the pass are not visited by it.
inline void Instance_Mark(CInstance* inst) {
  inst->m_marked = true;
  ++g_Instances.marks;
}

inline uint64_t Instance_TakePassStamp() { return g_Instances.passStamp++; }

// --- Pending lists ----------------------------------------------------------------------
// Filled during a stage of the game step, applied after it. Each holds an
// instance once; a destroyed instance leaves all three.
enum InstancePendingList { ePendingObjectChange = 0, ePendingDepth = 1, ePendingActivation = 2 };
void Instance_AddPending(InstancePendingList list, CInstance* inst);
int32_t Instance_PendingCount(InstancePendingList list);
// Entry i, or null.
CInstance* Instance_PendingAt(InstancePendingList list, int32_t i);
void Instance_RemovePending(InstancePendingList list, CInstance* inst);
void Instance_ClearPending(InstancePendingList list);

// --- The instances game code reaches through an object ----------------------------------
// The object's descendant list (for an index without an object, the room's
// active instances that still carry it), then the instances on the pending
// object-change list whose object index is the object and, with activations,
// those on the pending activation list (Instance_JoinsWalk). An instance
// changed during the stage is still in its old object's lists, and reached
// through them, until the change is applied. Each instance is offered once,
// whichever of these lists hold it; visit returns false to stop. Its
// template, which runs the visitor inline: Instance_ForEachOfObjectInline
// (Instance_Walk.h).
using InstanceVisitor = bool (*)(CInstance* inst, void* context);
void Instance_ForEachOfObject(int32_t object, bool activations, InstanceVisitor visit, void* context);
// The instance's object is the object or has it as an ancestor.
bool Instance_IsOfObject(const CInstance* inst, int32_t object);

// An instance's physics body belongs to its room's world, above the
// instances: freeing an instance destroys its body (with its joints), and an
// object change rebuilds it in the current room's world from the new
// object's settings. The rooms (Room/Instance_Physics.cpp) give both as the
// library loads; a program without them makes no bodies.
void Instance_SetBodyHooks(void (*destroy)(CInstance* inst), void (*rebuild)(CInstance* inst));

// Installs the game world that the variable accessors and the with statement
// walk (g_pVariableWorld).
void Instance_Init();
