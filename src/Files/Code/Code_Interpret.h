// The tree interpreter: runs a compiled code object by walking its parse tree
// when the virtual machine is switched off ("-oldexec"). Every routine returns
// a status: 0 normal, -1 error (reported through Code_CompileError), -2 exit
// (also after return), -3 break, -4 continue.
#pragma once

#include <cstdint>
#include <string>

#include "Files/Code/Code_RValue.h"

class CCode;
class CInstance;
class CVariableList;
struct ParseNode;

enum : int32_t {
  eEXEC_OK = 0,
  eEXEC_ERROR = -1,
  eEXEC_EXIT = -2,
  eEXEC_BREAK = -3,
  eEXEC_CONTINUE = -4,
};

// Targets of a variable node and of a with statement.
enum : int32_t {
  eTARGET_SELF = -1,
  eTARGET_OTHER = -2,
  eTARGET_ALL = -3,
  eTARGET_NOONE = -4,
  eTARGET_GLOBAL = -5,
  eTARGET_NONE = -6,
  eTARGET_LOCAL = -7,
};

// One Code_Execute on the tree.
struct CodeExecContext {
  CInstance* pSelf;
  CInstance* pOther;
  CVariableList* pLocals;  // made at the first local write, deleted at the end
  CCode* pCode;            // for error reports
  int32_t statement = -1;  // where the statement that runs starts (-1: none yet)
};

int Code_Exec_Expression(CodeExecContext* context, const ParseNode* node, RValue* result);
int Code_Exec_VariableRef(CodeExecContext* context, const ParseNode* node, int32_t* target, int32_t* id,
                          int32_t* index);
int Code_Exec_ReadVariable(CodeExecContext* context, const ParseNode* node, RValue* result);
int Code_Exec_Call(CodeExecContext* context, const ParseNode* node, RValue* result);

int Code_Exec_Program(CodeExecContext* context, const ParseNode* root, RValue* result);
int Code_Exec_Block(CodeExecContext* context, const ParseNode* block, RValue* result);
int Code_Exec_Statement(CodeExecContext* context, const ParseNode* node, RValue* result);

// Where the first code that failed stood, for the error report made after a
// run on the tree interpreter (Code_ExecuteReportErrors): its self and its
// locals, handed over by that code's run. Bracket the run with Hold and
// Release; Release deletes the locals.
struct CodeTreeFailure {
  CInstance* pSelf = nullptr;
  CVariableList* pLocals = nullptr;
  bool held = false;
  std::string message;  // the failure's message when it was held
  CodeTreeFailure* pOuter = nullptr;
};
void Code_Interpret_HoldFailure(CodeTreeFailure* failure);
void Code_Interpret_ReleaseFailure(CodeTreeFailure* failure);

// The engine Code_Execute calls with the virtual machine off: 1 on success, 0
// when the code ended with an error.
int Code_Interpret(CInstance* self, CInstance* other, CCode* code, RValue* result);
