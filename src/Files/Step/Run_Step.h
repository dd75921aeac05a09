// The game step: everything that happens to the game world between two frames.
// Input is taken, instances animate, the event kinds run in a fixed order,
// instances move and collide, particles update, the room is drawn and its
// backgrounds scroll. After every stage from begin step to end step the
// pending object, depth and activation changes are applied, and the step ends
// at once when a room change is pending.
//
// An event pass (kind, subtype) takes the event-pass stamp and visits, for
// every object of the per-event object list, that object's own instances
// from the oldest to the newest, skipping the marked, the deactivated and
// those created during the pass.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

// One step (the frame driver calls it once per frame).
void Run_Step();

// --- Stages -------------------------------------------------------------------------------
// The three step events (subtypes of the step event kind).
constexpr int32_t kStepNormal = 0;
constexpr int32_t kStepBegin = 1;
constexpr int32_t kStepEnd = 2;
// The step event of a subtype on every instance that has it.
void Run_HandleStep(int32_t subtype);
// The timeline stage: every active instance of the current room whose
// timeline runs performs the moments its position passes and advances by its
// speed.
void Run_HandleTimelines();
void Run_HandleAlarms();
void Run_HandleKeyboard();
void Run_HandleMouse();
// Friction, gravity, paths and speeds; 1 when the room's physics world moved
// the instances in their place (the collision stage is then skipped).
int Run_UpdateMotion(bool anyPath);
// Outside room, intersect boundary, outside view and boundary view.
void Run_HandleOtherEvents();
void Run_HandleCollisions();

// --- Event passes of the input stages ---------------------------------------------------------
void Run_KeyboardEvent(int32_t key);
void Run_KeyPressEvent(int32_t key);
void Run_KeyReleaseEvent(int32_t key);
// Local: only instances whose shape holds the mouse; global: every instance.
void Run_MouseEventLocal(int32_t subtype);
void Run_MouseEventGlobal(int32_t subtype);
void Run_MouseEnterLeave();
