// Where an instance stands against a rectangle, as the outside-room and
// boundary events and the region (de)activation see it: by its bounding box
// when it has a sprite or a mask, else by its position. Touching an edge
// counts as inside.
#pragma once

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Sprite/Sprite_Main.h"

inline bool Run_HasShape(const CInstance* inst) {
  return Sprite_Exists(inst->m_spriteIndex) != 0 || Sprite_Exists(inst->m_maskIndex) != 0;
}

inline bool Run_PointOutside(const CInstance* inst, float left, float top, float right, float bottom) {
  return inst->m_x < left || inst->m_x > right || inst->m_y < top || inst->m_y > bottom;
}

// Wholly beyond an edge of the rectangle.
inline bool Run_OutsideRegion(CInstance* inst, float left, float top, float right, float bottom) {
  if (!Run_HasShape(inst)) return Run_PointOutside(inst, left, top, right, bottom);
  Instance_UpdateBoundingBox(inst);
  return float(inst->m_bboxRight) < left || float(inst->m_bboxLeft) > right || float(inst->m_bboxBottom) < top ||
         float(inst->m_bboxTop) > bottom;
}

// Not wholly inside the rectangle.
inline bool Run_CrossesRegion(CInstance* inst, float left, float top, float right, float bottom) {
  if (!Run_HasShape(inst)) return Run_PointOutside(inst, left, top, right, bottom);
  Instance_UpdateBoundingBox(inst);
  return float(inst->m_bboxLeft) < left || float(inst->m_bboxRight) > right || float(inst->m_bboxTop) < top ||
         float(inst->m_bboxBottom) > bottom;
}
