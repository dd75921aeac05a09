/*
 * Exposes the motion-planning grids to scripts: creating and destroying them, marking and clearing
 * cells, searching a path, drawing and copying to a ds_grid. The handlers hold no grid data;
 * mp_grid_create returns an index, and the other builtins take that index first and hand it to the
 * MotionGrid functions. Most are plain argument conversions, while adding instances and finding a
 * path also resolve targets or a path object. Function_MotionGrid_Register must add the table at
 * the end before scripts can call any of them.
 */
#include "Files/Function/Function_MotionGrid.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Fold.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Command/Command_Targets.h"

namespace {

void F_MpGridCreate(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Too few arguments create no grid and leave Result untouched, so no index is returned.
  if (argc < 6) return;
  const int32_t index =
      MotionGrid_Create(Code_GetArgQuantityRounded(arg, 0), Code_GetArgQuantityRounded(arg, 1), Code_GetArgQuantityRounded(arg, 2),
                        Code_GetArgQuantityRounded(arg, 3), Code_GetArgQuantityRounded(arg, 4), Code_GetArgQuantityRounded(arg, 5));
  Code_ReturnReal(Result, double(index));
}

void F_MpGridDestroy(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc >= 1) MotionGrid_Destroy(Code_GetArgQuantityRounded(arg, 0));
}

void F_MpGridClearAll(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc >= 1) MotionGrid_ClearAll(Code_GetArgQuantityRounded(arg, 0));
}

void F_MpGridClearCell(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc >= 3) MotionGrid_ClearCell(Code_GetArgQuantityRounded(arg, 0), Code_GetArgQuantityRounded(arg, 1), Code_GetArgQuantityRounded(arg, 2));
}

// Takes the grid index and then four rounded integers for the rectangle, in the same order as
// F_MpGridAddRectangle, so the two can be called with matching arguments to mark and clear one
// area.
void F_MpGridClearRectangle(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 5) return;
  MotionGrid_ClearRectangle(Code_GetArgQuantityRounded(arg, 0), Code_GetArgQuantityRounded(arg, 1), Code_GetArgQuantityRounded(arg, 2),
                            Code_GetArgQuantityRounded(arg, 3), Code_GetArgQuantityRounded(arg, 4));
}

void F_MpGridAddCell(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc >= 3) MotionGrid_AddCell(Code_GetArgQuantityRounded(arg, 0), Code_GetArgQuantityRounded(arg, 1), Code_GetArgQuantityRounded(arg, 2));
}

void F_MpGridGetCell(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Set first so that a call with too few arguments answers -1; otherwise the value from the grid
  // replaces it.
  Code_ReturnReal(Result, -1.0);
  if (argc < 3) return;
  const int32_t value =
      MotionGrid_GetCell(Code_GetArgQuantityRounded(arg, 0), Code_GetArgQuantityRounded(arg, 1), Code_GetArgQuantityRounded(arg, 2));
  Code_ReturnReal(Result, double(value));
}

void F_MpGridAddRectangle(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 5) return;
  MotionGrid_AddRectangle(Code_GetArgQuantityRounded(arg, 0), Code_GetArgQuantityRounded(arg, 1), Code_GetArgQuantityRounded(arg, 2),
                          Code_GetArgQuantityRounded(arg, 3), Code_GetArgQuantityRounded(arg, 4));
}

// (id, obj, prec): -1 the caller, -2 the other instance, else the target's
// instances.
void F_MpGridAddInstances(RValue&, CInstance* self, CInstance* other, int argc, RValue* arg) {
  if (argc < 3) return;
  const int32_t target = Code_GetArgQuantityRounded(arg, 1);
  const bool precise = Code_GetArgFlag(arg, 2);
  // These two targets name one instance already at hand, so it is added directly, with no walk
  // over the instances.
  if (target == kTargetSelf || target == kTargetOther) {
    const int32_t grid = Code_GetArgQuantityRounded(arg, 0);
    MotionGrid_AddInstance(grid, target == kTargetSelf ? self : other, precise);
    return;
  }
  const int32_t grid = Code_GetArgQuantity(arg, 0);
  // Checked once before the walk, so an unknown grid costs no pass over the target's instances.
  if (MotionGrid_Get(grid) == nullptr) return;
  // The lambda captures by reference, which holds because grid and precise outlive this call. Each
  // instance visited is added with the same precision flag.
  Command_ForEachTarget(target, [&](CInstance* inst) {
    MotionGrid_AddInstance(grid, inst, precise);
    return true;
  });
}

void F_MpGridPath(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 7) return;
  // The path is the second script argument but is resolved first, because the search writes into
  // the path object. If it doesn't exist, the error is raised, no search runs and Result stays as
  // it was.
  CPath* const path = Path_Get(Code_GetArgQuantityRounded(arg, 1));
  if (path == nullptr) {
    Code_RuntimeError("Trying to assign to a non-existing path.", false);
    return;
  }
  // After the grid and path come the start and goal as four rounded integers, then the flag. The
  // outcome of the search is returned to the script as a number.
  const int found =
      MotionGrid_Path(Code_GetArgQuantityRounded(arg, 0), path, Code_GetArgQuantityRounded(arg, 2), Code_GetArgQuantityRounded(arg, 3),
                      Code_GetArgQuantityRounded(arg, 4), Code_GetArgQuantityRounded(arg, 5), Code_GetArgFlag(arg, 6));
  Code_ReturnReal(Result, double(found));
}

void F_MpGridDraw(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc >= 1) MotionGrid_Draw(Code_GetArgQuantityRounded(arg, 0));
}

// Both arguments are indexes: the motion grid to read from comes first and the ds_grid to fill
// second.
void F_MpGridToDsGrid(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc >= 2) MotionGrid_ToDSGrid(Code_GetArgQuantityRounded(arg, 0), Code_GetArgQuantityRounded(arg, 1));
}

}  // namespace

// The third column matches the argument count each handler tests before it reads anything, from 1
// for mp_grid_draw to 7 for mp_grid_path. A handler that gains an argument needs both places
// changed.
static const BuiltinRecord g_MotionGridFunctions[] = {
    {"mp_grid_create", F_MpGridCreate, 6},
    {"mp_grid_destroy", F_MpGridDestroy, 1},
    {"mp_grid_clear_all", F_MpGridClearAll, 1},
    {"mp_grid_clear_cell", F_MpGridClearCell, 3},
    {"mp_grid_clear_rectangle", F_MpGridClearRectangle, 5},
    {"mp_grid_add_cell", F_MpGridAddCell, 3},
    {"mp_grid_get_cell", F_MpGridGetCell, 3},
    {"mp_grid_add_rectangle", F_MpGridAddRectangle, 5},
    {"mp_grid_add_instances", F_MpGridAddInstances, 3},
    {"mp_grid_path", F_MpGridPath, 7},
    {"mp_grid_draw", F_MpGridDraw, 1},
    {"mp_grid_to_ds_grid", F_MpGridToDsGrid, 2},
};
void Function_MotionGrid_Register() { Code_Function_AddTable(g_MotionGridFunctions); }
