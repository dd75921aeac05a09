// The path resource builtins: each checks its path and calls one operation of
// the path or the path table; every edit rebuilds the path's computed points
// and length. Indices are rounded (halves to even), coordinates, speeds,
// factors and angles are stored as singles, flags are true at 0.5 or more. A
// builtin whose path does not exist does nothing and gives its default.
#include "Files/Function/Function_Path.h"

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Path/Path_Main.h"

namespace {

// Looks up the path named by argument 0 and hands back null when there is none. Callers test that
// null to do nothing or give their default, and it must be tested before the pointer is used.
CPath* PathArg(int argc, const RValue* arg) { return Path_Get(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)); }

// Asks the table by index rather than going through PathArg, since only the existence matters and
// no path object is used.
void F_PathExists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Path_Exists(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)) ? 1 : 0);
}

// Passes the index straight to Path_GetName, so the name given for an unknown index is decided
// there and not here.
void F_PathGetName(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnString(Result, Path_GetName(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}

// The queries of a whole path, -1 when it does not exist.
template <double (*Field)(const CPath&)>
void F_PathGet(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Field is a template argument, so each query in the table becomes its own plain function with
  // the builtin signature. A new whole-path query needs only a small reader like those below and a
  // row in kPath.
  const CPath* const path = PathArg(argc, arg);
  Code_ReturnReal(Result, path != nullptr ? Field(*path) : -1);
}
// The readers from here to NumberOf are the Field arguments of F_PathGet. They take a reference
// because F_PathGet has already ruled out null, and each returns double so that they share one
// function type.
double LengthOf(const CPath& p) { return p.GetLength(); }
double KindOf(const CPath& p) { return p.m_Kind; }
// Turns the flag into the 1 or 0 that scripts see; a path that does not exist gives -1 instead, so
// the three cases stay apart.
double ClosedOf(const CPath& p) { return p.IsClosed() ? 1 : 0; }
double PrecisionOf(const CPath& p) { return p.m_Precision; }
// Counts the points held in m_PointCount, the ones that path_get_point_x and its siblings index,
// not the computed points.
double NumberOf(const CPath& p) { return p.m_PointCount; }

// The queries of one point (argument 1); outside the points, the default
// point (0, 0, speed 1).
template <float PathPoint::*Field>
void F_PathGetPoint(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const CPath* const path = PathArg(argc, arg);
  // The member is picked from the point that GetPoint returns, so one body serves x, y and speed.
  // A bad point index still gives a value from the default point, while -1 is kept for a path that
  // does not exist.
  Code_ReturnReal(Result, path != nullptr ? path->GetPoint(Code_GetArgQuantityRoundedOrZero(argc, arg, 1)).*Field : -1);
}

// The queries at a fraction (argument 1) of the length.
template <float (CPath::*At)(double) const>
void F_PathGetAt(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const CPath* const path = PathArg(argc, arg);
  // The brackets around path->*At are needed because a call binds tighter than ->*. The fraction
  // is passed on as a double without a range check here, so GetX, GetY and GetSpeed receive values
  // below 0 or above 1 as they are.
  Code_ReturnReal(Result, path != nullptr ? (path->*At)(Code_GetArgRealOrZero(argc, arg, 1)) : -1);
}

void F_PathSetKind(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // The pointer is declared inside the condition, so the edit runs only for a path that exists.
  // The setters and point edits below use the same form and leave their result untouched.
  if (CPath* const path = PathArg(argc, arg)) path->SetKind(Code_GetArgQuantityRoundedOrZero(argc, arg, 1));
}

void F_PathSetClosed(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // The flag is true from 0.5 upwards, so 0.5 closes the path and 0.49 opens it.
  if (CPath* const path = PathArg(argc, arg)) path->SetClosed(Code_GetArgFlagAtLeastOrZero(argc, arg, 1));
}

void F_PathSetPrecision(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // The rounded number is handed over unchecked; a limit on the precision would have to be kept by
  // SetPrecision.
  if (CPath* const path = PathArg(argc, arg)) path->SetPrecision(Code_GetArgQuantityRoundedOrZero(argc, arg, 1));
}

// Takes no arguments and returns what Path_Add gives, the value a script passes as argument 0 to
// the other builtins.
void F_PathAdd(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, Path_Add()); }

void F_PathDuplicate(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The index is kept as a number because both the check and Path_Duplicate work on table indices,
  // not on a path pointer.
  const int32_t path = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  if (!Path_Exists(path)) {
    // The result stays the caller's real 0.
    Code_RuntimeError("Trying to duplicate non-existing path.", false);
    return;
  }
  Code_ReturnReal(Result, Path_Duplicate(path));
}

void F_PathAssign(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // There is no existence check beforehand: Path_Assign takes both indices and reports failure by
  // returning 0, which becomes the message.
  if (Path_Assign(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgQuantityRoundedOrZero(argc, arg, 1)) == 0)
    Code_RuntimeError("Error assigning a path.", false);
}

void F_PathAppend(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  CPath* const path = PathArg(argc, arg);
  // The path that receives the points is checked first, so when neither path exists only this
  // message appears.
  if (path == nullptr) {
    Code_RuntimeError("Appending to non-existing path.", false);
    return;
  }
  const CPath* const other = Path_Get(Code_GetArgQuantityRoundedOrZero(argc, arg, 1));
  // Checked before Append, so a bad second index leaves the first path as it was.
  if (other == nullptr) {
    Code_RuntimeError("Appending a non-existing path.", false);
    return;
  }
  path->Append(other);
}

void F_PathDelete(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const int32_t path = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  // Tested first so that a bad index gives the message and never reaches Path_Delete; the result
  // is then not written.
  if (!Path_Exists(path)) {
    Code_RuntimeError("Trying to delete non-existing path.", false);
    return;
  }
  Code_ReturnReal(Result, Path_Delete(path));
}

void F_PathAddPoint(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // Argument 1 is x, 2 is y and 3 is the speed. There is no point index, unlike the insert and
  // change forms, which shift these three up by one.
  if (CPath* const path = PathArg(argc, arg))
    path->AddPoint(Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                   Code_GetArgSingleOrZero(argc, arg, 3));
}

void F_PathInsertPoint(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // Argument 1 is the point index, so x, y and speed move to arguments 2, 3 and 4. The index is
  // not checked here.
  if (CPath* const path = PathArg(argc, arg))
    path->InsertPoint(Code_GetArgQuantityRoundedOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                      Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4));
}

void F_PathChangePoint(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // Reads its arguments in the same layout as the insert form, so the two must stay in step if the
  // order is ever altered.
  if (CPath* const path = PathArg(argc, arg))
    path->ChangePoint(Code_GetArgQuantityRoundedOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                      Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4));
}

void F_PathDeletePoint(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CPath* const path = PathArg(argc, arg)) path->DeletePoint(Code_GetArgQuantityRoundedOrZero(argc, arg, 1));
}

void F_PathClearPoints(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CPath* const path = PathArg(argc, arg)) path->ClearPoints();
}

void F_PathReverse(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CPath* const path = PathArg(argc, arg)) path->Reverse();
}

void F_PathMirror(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CPath* const path = PathArg(argc, arg)) path->Mirror();
}

void F_PathFlip(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CPath* const path = PathArg(argc, arg)) path->Flip();
}

void F_PathRotate(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // The angle is passed on as given, with no change of unit here.
  if (CPath* const path = PathArg(argc, arg)) path->Rotate(Code_GetArgSingleOrZero(argc, arg, 1));
}

void F_PathRescale(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CPath* const path = PathArg(argc, arg))
    path->Rescale(Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2));
}

void F_PathShift(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CPath* const path = PathArg(argc, arg))
    path->Shift(Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2));
}

// Each row holds the script name, the handler and the number of arguments. That number must cover
// the highest index the handler reads: path_insert_point reads arguments 0 to 4 and so has 5. Two
// names, path_name and path_get_name, share one handler.
constexpr BuiltinRecord kPath[] = {
    {"path_name", F_PathGetName, 1},
    {"path_exists", F_PathExists, 1},
    {"path_get_name", F_PathGetName, 1},
    {"path_get_length", F_PathGet<LengthOf>, 1},
    {"path_get_kind", F_PathGet<KindOf>, 1},
    {"path_get_closed", F_PathGet<ClosedOf>, 1},
    {"path_get_precision", F_PathGet<PrecisionOf>, 1},
    {"path_get_number", F_PathGet<NumberOf>, 1},
    {"path_get_point_x", F_PathGetPoint<&PathPoint::x>, 2},
    {"path_get_point_y", F_PathGetPoint<&PathPoint::y>, 2},
    {"path_get_point_speed", F_PathGetPoint<&PathPoint::speed>, 2},
    {"path_get_x", F_PathGetAt<&CPath::GetX>, 2},
    {"path_get_y", F_PathGetAt<&CPath::GetY>, 2},
    {"path_get_speed", F_PathGetAt<&CPath::GetSpeed>, 2},
    {"path_set_kind", F_PathSetKind, 2},
    {"path_set_closed", F_PathSetClosed, 2},
    {"path_set_precision", F_PathSetPrecision, 2},
    {"path_add", F_PathAdd, 0},
    {"path_duplicate", F_PathDuplicate, 1},
    {"path_assign", F_PathAssign, 2},
    {"path_append", F_PathAppend, 2},
    {"path_delete", F_PathDelete, 1},
    {"path_add_point", F_PathAddPoint, 4},
    {"path_insert_point", F_PathInsertPoint, 5},
    {"path_change_point", F_PathChangePoint, 5},
    {"path_delete_point", F_PathDeletePoint, 2},
    {"path_clear_points", F_PathClearPoints, 1},
    {"path_reverse", F_PathReverse, 1},
    {"path_mirror", F_PathMirror, 1},
    {"path_flip", F_PathFlip, 1},
    {"path_rotate", F_PathRotate, 2},
    {"path_rescale", F_PathRescale, 3},
    {"path_shift", F_PathShift, 3},
};

}  // namespace

// The table is constexpr at namespace scope and lives for the whole program, so the registered
// records stay valid.
void Function_Path_Register() { Code_Function_AddTable(kPath); }
