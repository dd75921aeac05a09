// The line table of a code unit and the routines that turn a bytecode position
// into a source line and its text, for the run-time error report and the
// debugger. A line table is a VMBuffer of 8-byte entries sorted by code
// position.
#pragma once

#include <cstdint>

class VMBuffer;

struct VMDebugEntry {
  int32_t codePosition;    // byte offset of the instruction in the bytecode
  int32_t sourcePosition;  // offset into the unit's source text
};

// The last entry whose code position is not above the position; null for a
// null table or when the first entry already lies above it.
const VMDebugEntry* VM_FindDebugEntry(const VMBuffer* table, int32_t position);
// Line number of the entry's source position (1 for the first line), -1 when
// there is no entry. A "#line NAME N" directive on an earlier line renumbers
// the lines after it; with name given, the directive's NAME comes back as a
// new block (null without a directive) that the caller frees with
// MemoryManager::Free.
int32_t VM_GetSourceLine(const VMDebugEntry* entry, const char* text, char** name);
// The text of the entry's source line (a shared buffer of 255 bytes), or
// "<unknown source line>" when there is no entry.
const char* VM_GetSourceLineText(const VMDebugEntry* entry, const char* text);
