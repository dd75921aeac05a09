// The saved form of an instance (saved games): its id, its deactivated flag
// and its object, then the fields below in order, then its variable map.
#include "Files/Code/Code_SaveFields.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Code/Variable_Main.h"

namespace {

// Every field after the object index. The flags and settings that SetObject
// takes from the object come back here too, so the instance is as saved.
template <typename Inst, typename Walker>
void Instance_Fields(Inst& inst, Walker& w) {
  w.Bool(inst.m_visible);
  w.Bool(inst.m_solid);
  w.Bool(inst.m_persistent);
  w.S32(inst.m_spriteIndex);
  w.F32(inst.m_imageIndex);
  w.F32(inst.m_imageSpeed);
  w.F32(inst.m_imageXScale);
  w.F32(inst.m_imageYScale);
  w.F32(inst.m_imageAngle);
  w.F32(inst.m_imageAlpha);
  w.U32(inst.m_imageBlend);
  w.S32(inst.m_maskIndex);
  w.F32(inst.m_x);
  w.F32(inst.m_y);
  w.F32(inst.m_xStart);
  w.F32(inst.m_yStart);
  w.F32(inst.m_xPrevious);
  w.F32(inst.m_yPrevious);
  w.F32(inst.m_direction);
  w.F32(inst.m_speed);
  w.F32(inst.m_friction);
  w.F32(inst.m_gravityDirection);
  w.F32(inst.m_gravity);
  w.F32(inst.m_hspeed);
  w.F32(inst.m_vspeed);
  for (int32_t i = 0; i < kInstanceAlarmCount; i++) w.S32(inst.m_alarms[i]);
  w.S32(inst.m_pathIndex);
  w.F32(inst.m_pathPosition);
  w.F32(inst.m_pathPositionPrevious);
  w.F32(inst.m_pathSpeed);
  w.F32(inst.m_pathScale);
  w.F32(inst.m_pathOrientation);
  w.S32(inst.m_pathEndAction);
  w.F32(inst.m_pathXStart);
  w.F32(inst.m_pathYStart);
  w.S32(inst.m_timelineIndex);
  w.F32(inst.m_timelinePrevious);
  w.F32(inst.m_timelinePosition);
  w.F32(inst.m_timelineSpeed);
  w.Bool(inst.m_timelineRunning);
  w.Bool(inst.m_timelineLoop);
  w.Bool(inst.m_outsideRoom);
  w.F32(inst.m_depth);
}

}  // namespace

void CInstance::Save(IValueStream* buffer) const {
  buffer->WriteS32(m_id);
  buffer->WriteS32(m_deactivated ? 1 : 0);
  buffer->WriteS32(m_objectIndex);
  SaveFieldWriter writer{buffer};
  Instance_Fields(*this, writer);
  m_pVariables->Save(buffer);
}

int CInstance::Load(IValueStream* buffer, bool enterLists) {
  SaveFieldReader reader{buffer};
  int32_t object = 0;
  reader.S32(m_id);
  reader.Bool(m_deactivated);
  reader.S32(object);
  if (!reader.ok || m_id < kFirstInstanceId) return 0;
  SetObject(object, enterLists && !m_deactivated);
  Instance_Fields(*this, reader);
  if (!reader.ok) return 0;
  m_sortDepth = m_depth;
  m_bboxDirty = true;
  m_created = true;
  return m_pVariables->Load(buffer);
}
