// The compiler of code text as one unit: the four front-end phases (lexer, name
// resolution, parser, constant folding) over a code object's text, and the
// bytecode generator over its tree. Code_Compile_Install hands them to the code
// units (CCode::Compile) and hands the variable-name table to the areas that
// look variables up by name or id.
#pragma once

class CCode;
class VMBuffer;

// Lexes, resolves, parses and folds code->m_pText into a new code->m_pTree
// (the old tree is freed). An expression whose root folds to a constant becomes
// a constant code with m_constant set. 1 on success, 0 after the first error
// (reported through Code_CompileError). The token lists are freed here.
int Code_Compile_FrontEnd(CCode* code);
// The tree into new bytecode and line-table buffers owned by the caller.
void Code_Compile_Generate(CCode* code, VMBuffer** bytecode, VMBuffer** debugInfo);
// Frees code->m_pTree.
void Code_Compile_FreeTree(CCode* code);

// Installs the compiler into g_CodeEngines (front end, generator, tree release)
// and the variable-name table into the variable area and the game file loader.
void Code_Compile_Install();
// Teardown: the lexer's work buffer, the variable-name table and the string
// table of compiled code.
void Code_Compile_Free();
