// The bytecode generator: one pass over a folded parse tree that appends the
// instruction words of each node to a write buffer, so that the virtual machine
// runs code text like code from the game data file. A compile-time type stack
// records the type of every item the emitted code leaves on the value stack, so
// that conversions and operand types can be chosen; forward branches wait on
// labels and are patched when their label is placed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VMWriteBuffer;
class VMBuffer;
struct ParseNode;

// A branch target. Labels live on the native stack while their construct is
// generated.
struct VMCodeLabelBranch {
  VMCodeLabelBranch* pNext;
  int32_t position;  // byte offset of a branch word waiting for the label
};
struct VMCodeLabel {
  VMCodeLabel* pNext;           // the label beneath it on its stack
  const char* name;             // "End", "Else", "Start", "Repeat", "PopEnv", "CleanUpEnd", ...
  int32_t position;             // byte offset once placed
  VMCodeLabelBranch* pPending;  // memory-manager nodes
  uint8_t placed;
  int32_t useCount;             // break statements that targeted it
  int32_t openDepth;            // open items (pOpenItems) when it went on the continue stack
};

// What the packer needs to know of the words it writes into a game file: the
// instruction words that name a variable, a callable or a string text. While a
// context has one, string pushes carry 0 and are listed here instead of
// entering the run-time string table, and variables declared with globalvar
// are addressed as globals.
struct VMCodeGenReferences {
  struct Variable {
    int32_t offset;    // byte offset of the push or pop word
    int32_t id;        // variable id
    int32_t instance;  // the immediate instance, or INT32_MIN when taken from the stack
  };
  struct Call {
    int32_t offset;  // byte offset of the call word
    int32_t id;      // callable id
  };
  struct String {
    int32_t offset;  // byte offset of the push.s word
    std::string text;
  };
  std::vector<Variable> variables;
  std::vector<Call> calls;
  std::vector<String> strings;
};

// Entries of pOpenItems that are not a switch value's type: a with frame and
// a repeat's counter.
constexpr int32_t kVMGenWithFrame = -1;
constexpr int32_t kVMGenRepeatCount = -2;

struct VMCodeGenContext {
  VMWriteBuffer* pCode;        // the bytecode being written
  VMWriteBuffer* pDebugInfo;   // the line table: written only with lineTable set
  int32_t* pTypeStack;         // types of the items the emitted code has pushed
  int32_t typeStackTop;
  int32_t typeStackCapacity;   // 1024 at first; doubles when an expression needs more
  int32_t typeStackMax;        // the highest top reached
  VMCodeLabel* pContinueLabels;
  VMCodeLabel* pBreakLabels;
  // What the code of the statements around the one being generated keeps on
  // the value stack, innermost last: the type of each switch value,
  // kVMGenRepeatCount for each repeat's counter and kVMGenWithFrame for each
  // with frame. A statement that leaves them (return, exit, continue) drops
  // what lies above its target.
  int32_t* pOpenItems;
  int32_t openCount;
  int32_t openCapacity;
  VMCodeGenReferences* pReferences;  // the packer's record, or null
  // Set to get a line table (one entry per statement that makes code): the
  // packer's for the debug-information file, the compile driver's for code
  // text compiled when the game runs; off unless set.
  bool lineTable;
};

void VMCodeGen_Init(VMCodeGenContext* context);
void VMCodeGen_Free(VMCodeGenContext* context);
// Two new write buffers; counters and label stacks cleared.
void VMCodeGen_CreateBuffers(VMCodeGenContext* context, int32_t codeCapacity, int32_t debugCapacity);
// A block root generates its statements in order; any other root nothing.
void VMCodeGen_Program(VMCodeGenContext* context, const ParseNode* root);
// The expression, its result converted to a value.
void VMCodeGen_Expression(VMCodeGenContext* context, const ParseNode* root);
// Both buffers finished (size = bytes written) and handed to the caller, who
// owns them.
void VMCodeGen_Finish(VMCodeGenContext* context, VMBuffer** bytecode, VMBuffer** debugInfo);

// String constants of code compiled at run time. A push.s operand with bit 31
// set names entry (operand & 0x7FFFFFFF) of this table; with bit 31 clear it is
// an index into the game data file's string table. The virtual machine's push.s
// reads its text through Code_String_Text.
constexpr uint32_t kCodeStringCompiled = 0x80000000u;
// The operand for a text (the same text gives the same operand).
uint32_t Code_String_Add(const char* text);
// The text an operand names, or null when it names nothing. The text stays
// where it is, while code is compiled too, until g_GameFile.stringTextsGeneration
// (GameFile.h) advances.
const char* Code_String_Text(uint32_t operand);
// Frees the table (teardown).
void Code_String_Free();
