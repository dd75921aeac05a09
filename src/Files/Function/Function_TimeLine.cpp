// The time line resource builtins. Indices and steps are rounded (halves to
// even); a moment added here runs a script, named by its index.
#include "Files/Function/Function_TimeLine.h"

#include "Files/Code/Code_Arguments.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/timeline/TimeLine_Main.h"

namespace {

// Callers treat null as no such time line and return without an error, unlike timeline_delete,
// which reports one.
CTimeLine* TimeLineArg(int argc, const RValue* arg) {
  return TimeLine_Get(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
}

void F_TimeLineExists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, TimeLine_Exists(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)) ? 1 : 0);
}

void F_TimeLineGetName(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnString(Result, TimeLine_Name(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}

void F_TimeLineAdd(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, TimeLine_Add()); }

void F_TimeLineDelete(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const int32_t timeline = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  // Tested before the delete so that a bad index is reported. Result stays unwritten on this path,
  // because it returns ahead of Code_ReturnReal.
  if (!TimeLine_Exists(timeline)) {
    Code_RuntimeError("Trying to delete non-existing timeline.", false);
    return;
  }
  Code_ReturnReal(Result, TimeLine_Delete(timeline));
}

// A moment running the script at that step: a new one in step order, or the
// one already there now runs the script.
void F_TimeLineMomentAddScript(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  CTimeLine* const timeline = TimeLineArg(argc, arg);
  if (timeline == nullptr) return;
  const int32_t step = Code_GetArgQuantityRoundedOrZero(argc, arg, 1);
  const int32_t script = Code_GetArgQuantityRoundedOrZero(argc, arg, 2);
  // A negative answer means that no moment sits at this step yet. The step is already rounded
  // here, so 10.5 and 10 name the same moment, while 11.5 goes to 12.
  if (timeline->FindMoment(step) < 0) {
    timeline->AddMomentScript(step, script);
  } else {
    timeline->SetMomentScript(step, script);
  }
}

// The step is rounded as it is when a moment is added, so clearing 10.5 reaches the moment that
// adding at 10.5 made.
void F_TimeLineMomentClear(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CTimeLine* const timeline = TimeLineArg(argc, arg))
    timeline->DeleteMoment(Code_GetArgQuantityRoundedOrZero(argc, arg, 1));
}

void F_TimeLineClear(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CTimeLine* const timeline = TimeLineArg(argc, arg)) timeline->Clear();
}

// Without such a time line Result is not written and keeps whatever the caller put in it.
void F_TimeLineSize(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (const CTimeLine* const timeline = TimeLineArg(argc, arg)) Code_ReturnReal(Result, timeline->GetMomentCount());
}

// Relies on the moments being in step order, which makes the last one the highest: with moments at
// 5, 20 and 60 the count is 3 and index 2 gives 60. For an empty time line the index passed is -1,
// and the answer is whatever GetMomentTime gives for that.
void F_TimeLineMaxMoment(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (const CTimeLine* const timeline = TimeLineArg(argc, arg))
    Code_ReturnReal(Result, timeline->GetMomentTime(timeline->GetMomentCount() - 1));
}

// Adds no moment and ignores its arguments; the row in the table keeps the name callable, and the
// log line is the one effect.
void F_TimeLineMomentAdd(RValue&, CInstance*, CInstance*, int, RValue*) {
  DebugConsole->Output("timeline_moment_add :: deprecated function\n");
}

constexpr BuiltinRecord kTimeLine[] = {
    {"timeline_name", F_TimeLineGetName, 1},
    {"timeline_exists", F_TimeLineExists, 1},
    {"timeline_get_name", F_TimeLineGetName, 1},
    {"timeline_add", F_TimeLineAdd, 0},
    {"timeline_delete", F_TimeLineDelete, 1},
    {"timeline_moment_clear", F_TimeLineMomentClear, 2},
    {"timeline_clear", F_TimeLineClear, 1},
    {"timeline_moment_add", F_TimeLineMomentAdd, 3},
    {"timeline_moment_add_script", F_TimeLineMomentAddScript, 3},
    {"timeline_size", F_TimeLineSize, 1},
    {"timeline_max_moment", F_TimeLineMaxMoment, 1},
};

}  // namespace

void Function_TimeLine_Register() { Code_Function_AddTable(kTimeLine); }
