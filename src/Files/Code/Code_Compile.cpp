/*
 * Runs code text through the compiler phases and its tree through the bytecode generator, and
 * installs both in g_CodeEngines. Code_Compile_FrontEnd leaves its result in code->m_pTree, and
 * Code_Compile_Generate reads it from there, so generate only after the front end has returned 1.
 */
#include "Files/Code/Code_Compile.h"

#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_Fold.h"
#include "Files/Code/Code_Generate.h"
#include "Files/Code/Code_Interpret.h"
#include "Files/Code/Code_Lex.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Parse.h"
#include "Files/Code/Code_Resolve.h"
#include "Files/Code/Variable_Main.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr int32_t kInitialBufferBytes = 16;

}  // namespace

int Code_Compile_FrontEnd(CCode* code) {
  TokenList tokens{0, 0, nullptr};
  ResolvedList resolved{0, nullptr};

  int ok = Code_Phase1_Lex(code, &tokens);
  if (ok) ok = Code_Phase2_Resolve(code, &tokens, &resolved);
  if (ok) {
    // The old tree goes only once lexing and name resolution have succeeded; if either fails, the
    // code keeps the tree it had.
    Code_Compile_FreeTree(code);
    auto* root = static_cast<ParseNode*>(MemoryManager::Alloc(sizeof(ParseNode), __FILE__, __LINE__, MemoryFill::Uninitialised));
    ParseNode_Init(root, 0);
    // The root is attached before parsing, so a tree left half built by a failed parse still
    // belongs to the code and Code_Compile_FreeTree can release it.
    code->m_pTree = root;
    ok = code->m_kind == eCODE_EXPRESSION ? Code_Phase3_ParseExpression(code, &resolved, root)
                                          : Code_Phase3_ParseProgram(code, &resolved, root);
    if (ok) ok = Code_Phase4_Fold(code, root);
    if (ok && code->m_kind == eCODE_EXPRESSION && root->kind == eNODE_CONSTANT) {
      code->m_kind = eCODE_CONSTANT;
      RValue_Free(&code->m_constant);
      RValue_Copy(&code->m_constant, &root->value);
    }
  }
  // Both lists start empty and no phase returns early, so this point is reached whichever phase
  // failed.
  ResolvedList_Free(&resolved);
  TokenList_Free(&tokens);
  return ok;
}

void Code_Compile_Generate(CCode* code, VMBuffer** bytecode, VMBuffer** debugInfo) {
  VMCodeGenContext context;
  VMCodeGen_Init(&context);
  VMCodeGen_CreateBuffers(&context, kInitialBufferBytes, kInitialBufferBytes);
  // Code compiled here has a line table too, so that its run-time errors name
  // their lines as those of packed bytecode do.
  context.lineTable = true;
  // Every kind but eCODE_PROGRAM takes the expression path, including an expression that the front
  // end turned into eCODE_CONSTANT, which keeps its tree.
  if (code->m_kind == eCODE_PROGRAM)
    VMCodeGen_Program(&context, code->m_pTree);
  else
    VMCodeGen_Expression(&context, code->m_pTree);
  VMCodeGen_Finish(&context, bytecode, debugInfo);
  VMCodeGen_Free(&context);
}

void Code_Compile_FreeTree(CCode* code) {
  if (code->m_pTree == nullptr) return;
  ParseNode_Free(code->m_pTree, true);
  code->m_pTree = nullptr;
}

void Code_Compile_Install() {
  g_CodeEngines.pFrontEnd = Code_Compile_FrontEnd;
  g_CodeEngines.pGenerate = Code_Compile_Generate;
  g_CodeEngines.pFreeTree = Code_Compile_FreeTree;
  g_CodeEngines.pInterpret = Code_Interpret;
  g_pVariableGetName = Code_Variable_GetName;
  g_pVariableFindExisting = Code_Variable_FindExisting;
  g_pRunnerVariableFind = Code_Variable_Find;
}

void Code_Compile_Free() {
  Code_Lex_Free();
  Code_Variable_Free();
  Code_String_Free();
}
