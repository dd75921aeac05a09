/*
 * Recursive-descent parser that turns a resolved token list into a ParseNode tree, for a whole
 * program or a single expression. Statements are chosen by their first token; expressions go down
 * through Binary, Postfix and Primary. A parsing step takes the index of its first token and the
 * node to fill, and returns the index of the first token it did not use. Errors raise the global
 * flag in g_ErrorState, which the steps test after nested calls, so the first error ends the
 * parse. Nodes move by plain copies that hand over their values and child arrays, and a failed
 * parse leaves a partial tree in the root for the caller to free.
 */
#include "Files/Code/Code_Parse.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorWords.h"
#include "Files/Code/Code_Lex.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Resolve.h"
#include "Files/Code/Code_Function.h"
#include "Memory/MemoryManager.h"

namespace {

// Upper limit even for callables that accept a varying number of arguments; it equals the number
// of global argument values.
constexpr int32_t kMaxArguments = 16;

// One parse: the tokens, the recursion depth and the tree depth of the node
// built last (every parsing step sets it for the node it fills).
struct Parser {
  CCode* code;
  const ResolvedToken* tokens;
  int32_t count;
  int32_t recursion;
  int32_t lastDepth;

  // The token at index; past the end the end token (the list always ends with it).
  const ResolvedToken& Tok(int32_t i) const { return tokens[i < count ? i : count - 1]; }
  // Reads as the end token past the end, so looking ahead at i + 1 needs no bounds check.
  int32_t Kind(int32_t i) const { return i < count ? tokens[i].kind : eTOKEN_EOF; }
  int32_t Pos(int32_t i) const { return Tok(i).position; }
  // The flag is global, not part of the parser, so both entry points clear it before parsing.
  static bool Failed() { return g_ErrorState.codeError != 0; }
  void Error(int32_t i, const char* message) const { Code_CompileError(code, Pos(i), message); }
  const char* Text() const { return code != nullptr && code->m_pText != nullptr ? code->m_pText : ""; }

  // Entering a nested statement or expression; false (error reported) when too deep.
  bool Enter(int32_t i) {
    // The counter stays raised on failure. Callers then return without Leave, which does no harm
    // because the error ends the parse.
    if (++recursion > kParseMaxDepth) {
      Error(i, "Code is nested too deeply.");
      return false;
    }
    return true;
  }
  void Leave() { --recursion; }

  // The node is complete with children as deep as childDepth.
  void Finish(const ParseNode* node, int32_t childDepth) {
    // Recursion alone does not bound the tree: a chain such as 1+2+3 is built in a loop and gains
    // a level per operator without any Enter. That is why the finished depth is checked here too.
    // The Failed test keeps an earlier error from being replaced.
    lastDepth = childDepth + 1;
    if (lastDepth > kParseMaxDepth && !Failed()) Code_CompileError(code, node->position, "Code is nested too deeply.");
  }

  int32_t Statement(int32_t i, ParseNode* node);
  int32_t Block(int32_t i, ParseNode* node);
  int32_t StatementsUntilEnd(int32_t open, std::vector<ParseNode>& children, int32_t* depth);
  int32_t Declaration(int32_t i, ParseNode* node);
  int32_t Assignment(int32_t i, ParseNode* node);
  int32_t Expression(int32_t i, ParseNode* node);
  int32_t Binary(int level, int32_t i, ParseNode* node);
  int32_t Postfix(int32_t i, ParseNode* node);
  int32_t Primary(int32_t i, ParseNode* node);
  int32_t Call(int32_t i, ParseNode* node);
  int32_t Variable(int32_t i, ParseNode* node);
};

// Moves the built children into the node's own array.
void AdoptChildren(ParseNode* node, std::vector<ParseNode>& children) {
  // The byte copy hands the values and child arrays over to the new array, so the vector must not
  // release them. This works only while ParseNode has no destructor that frees what it holds.
  node->childCount = int32_t(children.size());
  node->pChildren = nullptr;
  if (!children.empty()) {
    node->pChildren = static_cast<ParseNode*>(
        MemoryManager::Alloc(uint32_t(children.size() * sizeof(ParseNode)), __FILE__, __LINE__, MemoryFill::Uninitialised));
    std::memcpy(static_cast<void*>(node->pChildren), children.data(), children.size() * sizeof(ParseNode));
  }
  children.clear();
}

// Overwrites the node without releasing anything, so it must own nothing or have been moved
// elsewhere first.
void MakeNode(ParseNode* node, int32_t kind, int32_t position) {
  ParseNode_Init(node, position);
  node->kind = kind;
}

bool IsAssignOperator(int32_t kind) {
  switch (kind) {
    case eTOKEN_ASSIGN:
    case eTOKEN_ASSIGN_PLUS:
    case eTOKEN_ASSIGN_MINUS:
    case eTOKEN_ASSIGN_TIMES:
    case eTOKEN_ASSIGN_DIVIDE:
    case eTOKEN_ASSIGN_OR:
    case eTOKEN_ASSIGN_AND:
    case eTOKEN_ASSIGN_XOR:
      return true;
    default:
      return false;
  }
}

// The operators of each binary level, loosest first.
bool IsLevelOperator(int level, int32_t kind) {
  switch (level) {
    case 1:
      // These three share one level and group from the left: `a or b and c` is read as `(a or b)
      // and c`.
      return kind == eTOKEN_AND || kind == eTOKEN_OR || kind == eTOKEN_XOR;
    case 2:
      // eTOKEN_ASSIGN counts as a comparison here, so inside an expression `a = b` is a binary
      // node and not an assignment.
      return kind == eTOKEN_LESS || kind == eTOKEN_LESSEQUAL || kind == eTOKEN_EQUAL || kind == eTOKEN_NOTEQUAL ||
             kind == eTOKEN_GREATER || kind == eTOKEN_GREATEREQUAL || kind == eTOKEN_ASSIGN;
    case 3:
      return kind == eTOKEN_BITOR || kind == eTOKEN_BITAND || kind == eTOKEN_BITXOR;
    case 4:
      return kind == eTOKEN_SHIFTLEFT || kind == eTOKEN_SHIFTRIGHT;
    case 5:
      return kind == eTOKEN_PLUS || kind == eTOKEN_MINUS;
    case 6:
      return kind == eTOKEN_TIMES || kind == eTOKEN_DIVIDE || kind == eTOKEN_DIV || kind == eTOKEN_MOD;
    default:
      return false;
  }
}
constexpr int kTightestBinaryLevel = 6;

// In the switch, depth collects the depth of the deepest child, and Finish adds one for the node
// itself. Cases that hand the same node to Call, Block or Assignment subtract one, because those
// have already counted it.
int32_t Parser::Statement(int32_t i, ParseNode* node) {
  MakeNode(node, eNODE_NOP, Pos(i));
  lastDepth = 1;
  if (!Enter(i)) return i;
  int32_t depth = 0;

  switch (Kind(i)) {
    case eTOKEN_FUNCTION:
      i = Call(i, node);
      depth = lastDepth - 1;
      break;
    case eTOKEN_BEGIN:
      i = Block(i, node);
      depth = lastDepth - 1;
      break;
    case eTOKEN_IF: {
      // Condition, then-statement and, when written, the else-statement.
      node->kind = eNODE_IF;
      // A vector is used because the else part is optional. A child is filled as soon as it is
      // appended, and the children are adopted even after an error, so the partial tree can still
      // be freed.
      std::vector<ParseNode> children(1);
      i = Expression(i + 1, &children[0]);
      depth = lastDepth;
      if (!Failed()) {
        if (Kind(i) == eTOKEN_THEN) ++i;
        children.emplace_back();
        i = Statement(i, &children.back());
        if (lastDepth > depth) depth = lastDepth;
        // The then-statement has already used up its semicolons, so in `if a b = 1; else c = 2;`
        // the else is found here.
        if (!Failed() && Kind(i) == eTOKEN_ELSE) {
          children.emplace_back();
          i = Statement(i + 1, &children.back());
          if (lastDepth > depth) depth = lastDepth;
        }
      }
      AdoptChildren(node, children);
      break;
    }
    case eTOKEN_WHILE:
    case eTOKEN_WITH:
      node->kind = Kind(i) == eTOKEN_WHILE ? eNODE_WHILE : eNODE_WITH;
      // Both children are initialised up front, so an error in the condition still leaves a valid
      // second child.
      ParseNode_SetChildren(node, 2);
      i = Expression(i + 1, &node->pChildren[0]);
      depth = lastDepth;
      if (Failed()) break;
      if (Kind(i) == eTOKEN_DO) ++i;
      i = Statement(i, &node->pChildren[1]);
      if (lastDepth > depth) depth = lastDepth;
      break;
    case eTOKEN_DO:
      node->kind = eNODE_DO;
      // The body is child 0 and the condition child 1, the reverse of while.
      ParseNode_SetChildren(node, 2);
      i = Statement(i + 1, &node->pChildren[0]);
      depth = lastDepth;
      if (Failed()) break;
      if (Kind(i) != eTOKEN_UNTIL) {
        Error(i, "Keyword until expected.");
        break;
      }
      i = Expression(i + 1, &node->pChildren[1]);
      if (lastDepth > depth) depth = lastDepth;
      break;
    case eTOKEN_FOR:
      node->kind = eNODE_FOR;
      // Children in order: start statement, condition, step statement, body.
      ParseNode_SetChildren(node, 4);
      if (Kind(i + 1) != eTOKEN_OPEN) {
        Error(i + 1, "Symbol ( expected.");
        break;
      }
      // The start statement takes its own semicolon. An empty one, as in `for (; i < 3; i += 1)`,
      // becomes a no-op node.
      i = Statement(i + 2, &node->pChildren[0]);
      depth = lastDepth;
      if (Failed()) break;
      if (Kind(i) == eTOKEN_SEP) ++i;
      i = Expression(i, &node->pChildren[1]);
      if (lastDepth > depth) depth = lastDepth;
      if (Failed()) break;
      if (Kind(i) == eTOKEN_SEP) ++i;
      i = Statement(i, &node->pChildren[2]);
      if (lastDepth > depth) depth = lastDepth;
      if (Failed()) break;
      if (Kind(i) != eTOKEN_CLOSE) {
        Error(i, "Symbol ) expected.");
        break;
      }
      i = Statement(i + 1, &node->pChildren[3]);
      if (lastDepth > depth) depth = lastDepth;
      break;
    case eTOKEN_REPEAT:
      node->kind = eNODE_REPEAT;
      ParseNode_SetChildren(node, 2);
      i = Expression(i + 1, &node->pChildren[0]);
      depth = lastDepth;
      if (Failed()) break;
      i = Statement(i, &node->pChildren[1]);
      if (lastDepth > depth) depth = lastDepth;
      break;
    case eTOKEN_EXIT:
    case eTOKEN_BREAK:
    case eTOKEN_CONTINUE:
      // The token kind is stored unchanged as the node kind, so readers of the tree meet these
      // three under their token numbers.
      node->kind = Kind(i);
      ++i;
      break;
    case eTOKEN_RETURN:
      node->kind = eNODE_RETURN;
      ParseNode_SetChildren(node, 1);
      // A value is required: a bare `return;` fails in Primary on the semicolon.
      i = Expression(i + 1, &node->pChildren[0]);
      depth = lastDepth;
      break;
    case eTOKEN_SWITCH: {
      node->kind = eNODE_SWITCH;
      std::vector<ParseNode> children(1);
      i = Expression(i + 1, &children[0]);
      depth = lastDepth;
      if (!Failed()) {
        if (Kind(i) != eTOKEN_BEGIN) {
          Error(i, "Symbol {  expected.");
        } else {
          // Child 0 is the switched value and the body statements follow in one flat list. Case
          // and default nodes are plain labels among them and do not hold the statements they
          // introduce. The depth of the value is passed in and only raised.
          i = StatementsUntilEnd(i, children, &depth);
        }
      }
      AdoptChildren(node, children);
      break;
    }
    case eTOKEN_CASE:
      node->kind = eNODE_CASE;
      ParseNode_SetChildren(node, 1);
      i = Expression(i + 1, &node->pChildren[0]);
      depth = lastDepth;
      if (Failed()) break;
      if (Kind(i) != eTOKEN_COLON) {
        Error(i, "Symbol : expected.");
        break;
      }
      ++i;
      break;
    case eTOKEN_DEFAULT:
      node->kind = eNODE_DEFAULT;
      if (Kind(i + 1) != eTOKEN_COLON) {
        Error(i + 1, "Symbol : expected.");
        ++i;
        break;
      }
      i += 2;
      break;
    case eTOKEN_VAR:
    case eTOKEN_GLOBALVAR:
      i = Declaration(i, node);
      // The names are leaf nodes, so the deepest child is one level.
      depth = 1;
      break;
    case eTOKEN_SEP:
      ++i;
      break;
    // Reached when a nested statement is missing, as in `if (x)` at the end of the code; the
    // statement lists test for the end themselves.
    case eTOKEN_EOF:
      Error(i, "Unexpected end of code reached.");
      break;
    default:
      i = Assignment(i, node);
      depth = lastDepth - 1;
      break;
  }
  Leave();
  if (Failed()) return i;
  // Must come before the return, since the caller reads lastDepth for this statement. The
  // semicolons that follow are skipped as part of it, so `x = 1;;` is one statement.
  Finish(node, depth);
  while (Kind(i) == eTOKEN_SEP) ++i;
  return i;
}

// Statements up to the closing "}" (consumed), appended to children; the
// "{" is at open.
int32_t Parser::StatementsUntilEnd(int32_t open, std::vector<ParseNode>& children, int32_t* depth) {
  int32_t i = open + 1;
  while (Kind(i) != eTOKEN_END) {
    if (Kind(i) == eTOKEN_EOF) {
      // Said at the last token of the code, not past its end, with the line
      // of the "{" left open.
      int32_t line = 0, column = 0, lineStart = 0;
      Code_TextLineColumn(Text(), Pos(open), &line, &column, &lineStart);
      char message[128];
      std::snprintf(message, sizeof message, "Symbol  } expected.\nthe { on line %d is never closed", line);
      Error(i > 0 ? i - 1 : i, message);
      return i;
    }
    children.emplace_back();
    i = Statement(i, &children.back());
    if (lastDepth > *depth) *depth = lastDepth;
    if (Failed()) return i;
  }
  return i + 1;
}

int32_t Parser::Block(int32_t i, ParseNode* node) {
  MakeNode(node, eNODE_BLOCK, Pos(i));
  std::vector<ParseNode> children;
  int32_t depth = 0;
  // An empty block has no children and depth 0, which Finish makes 1.
  i = StatementsUntilEnd(i, children, &depth);
  AdoptChildren(node, children);
  Finish(node, depth);
  return i;
}

int32_t Parser::Declaration(int32_t i, ParseNode* node) {
  node->kind = Kind(i) == eTOKEN_VAR ? eNODE_VAR : eNODE_GLOBALVAR;
  std::vector<ParseNode> names;
  ++i;
  while (Kind(i) == eTOKEN_VARIABLE) {
    const ResolvedToken& token = Tok(i);
    if (token.id < kUserVariableBase) {
      Error(i, "Cannot redeclare a builtin variable.");
      break;
    }
    names.emplace_back();
    MakeNode(&names.back(), eNODE_CONSTANT, token.position);
    // A name is stored as a constant node whose id, not its value, carries the variable.
    names.back().id = token.id;
    ++i;
    if (IsAssignOperator(Kind(i))) {
      // "var x = 1;": the value is refused, and the line after says why.
      Error(i, node->kind == eNODE_VAR
                   ? "Unexpected symbol in expression.\na `var` line only names variables: write `var x; x = 1;`"
                   : "Unexpected symbol in expression.\na `globalvar` line only names variables: write "
                     "`globalvar x; x = 1;`");
      break;
    }
    // The comma is optional: `var a b` declares both names. The first token that is not a variable
    // ends the list.
    if (Kind(i) == eTOKEN_COMMA) ++i;
  }
  AdoptChildren(node, names);
  return i;
}

int32_t Parser::Assignment(int32_t i, ParseNode* node) {
  const int32_t start = i;
  node->kind = eNODE_ASSIGN;
  ParseNode_SetChildren(node, 2);
  // The left side is read with Postfix because Expression would take `x = 1` whole as a
  // comparison.
  i = Postfix(i, &node->pChildren[0]);
  int32_t depth = lastDepth;
  if (Failed()) return i;
  // Parentheses leave no node behind, so `(x) = 1` passes this test while `5 = x` does not.
  if (node->pChildren[0].kind != eNODE_VARIABLE) {
    Error(start, "Variable name expected.");
    return i;
  }
  if (!IsAssignOperator(Kind(i))) {
    Error(i, "Assignment operator expected.");
    return i;
  }
  node->id = Kind(i);
  // Only the first operator assigns: in `a = b = c` the right side is the comparison `b = c`.
  i = Expression(i + 1, &node->pChildren[1]);
  if (lastDepth > depth) depth = lastDepth;
  // Counts the node without checking the limit; Statement does that when it calls Finish.
  lastDepth = depth + 1;
  return i;
}

int32_t Parser::Expression(int32_t i, ParseNode* node) {
  MakeNode(node, eNODE_CONSTANT, Pos(i));
  lastDepth = 1;
  if (!Enter(i)) return i;
  i = Binary(1, i, node);
  Leave();
  return i;
}

// Reads operands at the next tighter level, then loops over operators of its own level, which
// groups from the left. In `1 + 2 * 3` level 5 reads 1 and +, and level 6 takes `2 * 3` as the
// right operand; `8 - 3 - 2` becomes `(8 - 3) - 2`.
int32_t Parser::Binary(int level, int32_t i, ParseNode* node) {
  i = level < kTightestBinaryLevel ? Binary(level + 1, i, node) : Postfix(i, node);
  if (Failed()) return i;
  int32_t depth = lastDepth;
  while (IsLevelOperator(level, Kind(i))) {
    const int32_t op = Kind(i);
    // The finished left operand moves out of the node, which is then rebuilt as its parent. Both
    // steps are shallow: left owns the old contents until it is stored as child 0.
    const ParseNode left = *node;
    MakeNode(node, eNODE_BINARY, left.position);
    node->id = op;
    ParseNode_SetChildren(node, 2);
    node->pChildren[0] = left;
    i = level < kTightestBinaryLevel ? Binary(level + 1, i + 1, &node->pChildren[1])
                                     : Postfix(i + 1, &node->pChildren[1]);
    if (Failed()) return i;
    if (lastDepth > depth) depth = lastDepth;
    Finish(node, depth);
    depth = lastDepth;
    if (Failed()) return i;
  }
  lastDepth = depth;
  return i;
}

int32_t Parser::Postfix(int32_t i, ParseNode* node) {
  i = Primary(i, node);
  if (Failed()) return i;
  int32_t depth = lastDepth;
  // Builds the chain from the inside out: in `a.b.c` the root is c, its target is b, and the
  // target of b is a. A dot without a variable after it is left for the caller.
  while (Kind(i) == eTOKEN_DOT && Kind(i + 1) == eTOKEN_VARIABLE) {
    const ParseNode target = *node;
    i = Variable(i + 1, node);
    // The expression read so far becomes the variable's target.
    ParseNode_Free(&node->pChildren[0], false);
    // Stored before the error test, so that a failed index expression does not lose the target.
    // Variable provides child 0 even when it fails.
    node->pChildren[0] = target;
    if (Failed()) return i;
    // Variable counted its own node, so its children are lastDepth - 1 deep. In `a.b[i+1]` the
    // target is 2 deep and Variable gives 4, so the deepest child is 3 and the finished node is 4.
    if (lastDepth > depth + 1) depth = lastDepth - 1;
    Finish(node, depth);
    depth = lastDepth;
    if (Failed()) return i;
  }
  lastDepth = depth;
  return i;
}

int32_t Parser::Primary(int32_t i, ParseNode* node) {
  MakeNode(node, eNODE_CONSTANT, Pos(i));
  lastDepth = 1;
  switch (Kind(i)) {
    case eTOKEN_CONSTANT:
      RValue_Copy(&node->value, &Tok(i).value);
      return i + 1;
    case eTOKEN_FUNCTION:
      return Call(i, node);
    case eTOKEN_VARIABLE:
      return Variable(i, node);
    case eTOKEN_OPEN:
      // The inner expression fills this same node; the parentheses show only in the shape of the
      // tree.
      i = Expression(i + 1, node);
      if (Failed()) return i;
      if (Kind(i) != eTOKEN_CLOSE) {
        Error(i, "Symbol ) expected.");
        return i;
      }
      return i + 1;
    case eTOKEN_NOT:
    case eTOKEN_PLUS:
    case eTOKEN_MINUS:
    case eTOKEN_BITNEGATE: {
      // Needed because a run such as `- - - x` recurses through Postfix and Primary without
      // passing Expression, where the nesting would otherwise be counted.
      if (!Enter(i)) return i;
      node->kind = eNODE_UNARY;
      node->id = Kind(i);
      ParseNode_SetChildren(node, 1);
      // The operand is a postfix expression, so `-a.b` negates `a.b`, while `-a * b` is `(-a) *
      // b`.
      i = Postfix(i + 1, &node->pChildren[0]);
      Leave();
      if (Failed()) return i;
      Finish(node, lastDepth);
      return i;
    }
    default:
      Error(i, "Unexpected symbol in expression.");
      return i;
  }
}

int32_t Parser::Call(int32_t i, ParseNode* node) {
  const int32_t start = i;
  MakeNode(node, eNODE_FUNCTION, Pos(i));
  node->id = Tok(i).id;
  lastDepth = 1;
  if (Kind(i) != eTOKEN_FUNCTION) {
    Error(i, "Function name expected.");
    return i;
  }
  ++i;
  if (Kind(i) != eTOKEN_OPEN) {
    Error(i, "Symbol ( expected.");
    return i;
  }
  ++i;
  std::vector<ParseNode> args;
  int32_t depth = 0;
  // Index of the closing parenthesis, where a wrong argument count is reported.
  int32_t close = i;
  if (Kind(i) == eTOKEN_CLOSE) {
    ++i;
  } else {
    for (;;) {
      if (Kind(i) == eTOKEN_EOF) {
        Error(i, "Symbol ) expected.");
        break;
      }
      args.emplace_back();
      i = Expression(i, &args.back());
      if (lastDepth > depth) depth = lastDepth;
      if (Failed()) break;
      if (Kind(i) == eTOKEN_COMMA) {
        ++i;
        // One trailing comma is accepted: `f(a,)` passes a single argument.
        if (Kind(i) == eTOKEN_CLOSE) {
          close = i++;
          break;
        }
        continue;
      }
      if (Kind(i) == eTOKEN_CLOSE) {
        close = i++;
        break;
      }
      Error(i, Kind(i) == eTOKEN_EOF ? "Symbol ) expected." : "Symbol , or ) expected.");
      break;
    }
  }
  // Adopted before the checks below, so the arguments belong to the node when one of them fails.
  AdoptChildren(node, args);
  if (Failed()) return i;
  // The id may change with the number of arguments, so the expected count must be looked up
  // afterwards, on the new id. A negative expected count accepts any number up to kMaxArguments.
  node->id = Code_Function_WithArgCount(node->id, node->childCount);
  const int32_t expected = Code_Function_ArgCount(node->id);
  if (node->childCount > kMaxArguments || (expected >= 0 && node->childCount != expected)) {
    // The callable's name as the code writes it, for one not in the builtin table.
    const char* const text = Text();
    const int32_t length = int32_t(std::strlen(text));
    // The position is clamped to the text before it is used as an offset. With a text of length 0
    // it becomes 0 and the name comes out empty.
    const int32_t at = Pos(start) < 0 ? 0 : Pos(start) > length ? length : Pos(start);
    int32_t end = at;
    while (text[end] != '\0' && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    const std::string name(text + at, size_t(end - at));
    char words[160];
    Code_ArgCountWords(node->id, name.c_str(), node->childCount, words, sizeof words);
    char message[256];
    std::snprintf(message, sizeof message, "Wrong number of arguments to function or script.\n%s", words);
    Error(close, message);
    return i;
  }
  Finish(node, depth);
  return i;
}

// Child 0 is the target, followed by up to two array indexes. The target starts as the constant
// kNodeTargetNone, which Postfix replaces when the variable follows a dot. Empty brackets add no
// child, so `a[]` gives the same children as `a`.
int32_t Parser::Variable(int32_t i, ParseNode* node) {
  MakeNode(node, eNODE_VARIABLE, Pos(i));
  node->id = Tok(i).id;
  std::vector<ParseNode> children(1);
  MakeNode(&children[0], eNODE_CONSTANT, Pos(i));
  RValue_SetReal(&children[0].value, double(kNodeTargetNone));
  int32_t depth = 1;
  ++i;
  if (Kind(i) == eTOKEN_ARRAY_OPEN) {
    ++i;
    if (Kind(i) == eTOKEN_ARRAY_CLOSE) {
      ++i;
    } else {
      children.emplace_back();
      i = Expression(i, &children.back());
      if (lastDepth > depth) depth = lastDepth;
      if (!Failed()) {
        if (Kind(i) == eTOKEN_COMMA) {
          children.emplace_back();
          i = Expression(i + 1, &children.back());
          if (lastDepth > depth) depth = lastDepth;
          if (!Failed()) {
            if (Kind(i) == eTOKEN_COMMA)
              Error(i, "Only 1- and 2-dimensional arrays are supported.");
            else if (Kind(i) != eTOKEN_ARRAY_CLOSE)
              Error(i, "Symbol ] expected.");
            else
              ++i;
          }
        } else if (Kind(i) != eTOKEN_ARRAY_CLOSE) {
          Error(i, "Symbol , or ] expected.");
        } else {
          ++i;
        }
      }
    }
  }
  AdoptChildren(node, children);
  if (Failed()) return i;
  Finish(node, depth);
  return i;
}

// Needs the child arrays to reach the values below, so it must run before FreeArrays.
void FreeValues(ParseNode* node) {
  RValue_Free(&node->value);
  for (int32_t k = 0; k < node->childCount; ++k) FreeValues(&node->pChildren[k]);
}

void FreeArrays(ParseNode* node) {
  // Children go first because they live inside the array that is freed next.
  for (int32_t k = 0; k < node->childCount; ++k) FreeArrays(&node->pChildren[k]);
  MemoryManager::Free(node->pChildren);
  node->pChildren = nullptr;
  node->childCount = 0;
}

}  // namespace

void ParseNode_Init(ParseNode* node, int32_t position) {
  node->kind = eNODE_NOP;
  node->id = 0;
  node->target = 0;
  // The node may lie in uninitialised memory, so the value gets a valid state before
  // RValue_SetReal touches it.
  node->value = RValue{};
  RValue_SetReal(&node->value, 0.0);
  node->childCount = 0;
  node->pChildren = nullptr;
  node->position = position;
}

// Does not release an earlier child array, so the node must not have one. The new children start
// as no-op nodes at the parent's position.
void ParseNode_SetChildren(ParseNode* node, int32_t count) {
  node->childCount = count;
  node->pChildren = nullptr;
  if (count <= 0) return;
  node->pChildren =
      static_cast<ParseNode*>(MemoryManager::Alloc(uint32_t(count) * sizeof(ParseNode), __FILE__, __LINE__, MemoryFill::Uninitialised));
  for (int32_t k = 0; k < count; ++k) ParseNode_Init(&node->pChildren[k], node->position);
}

void ParseNode_Free(ParseNode* node, bool freeNode) {
  if (node == nullptr) return;
  // Values first, then the children arrays; each array belongs to exactly one
  // node, so a walk frees each once.
  FreeValues(node);
  FreeArrays(node);
  // Pass freeNode only for a node that is a memory block of its own; one inside a child array or
  // in the caller's storage is emptied but not freed.
  if (freeNode) MemoryManager::Free(node);
}

// Makes a deep copy with child arrays of its own, so either tree can be freed without the other.
// Whatever dest held is overwritten, not released.
void ParseNode_Copy(ParseNode* dest, const ParseNode* source) {
  dest->kind = source->kind;
  dest->id = source->id;
  dest->target = source->target;
  dest->position = source->position;
  dest->value = RValue{};
  RValue_Copy(&dest->value, &source->value);
  dest->childCount = source->childCount;
  dest->pChildren = nullptr;
  if (source->childCount > 0) {
    dest->pChildren = static_cast<ParseNode*>(
        MemoryManager::Alloc(uint32_t(source->childCount) * sizeof(ParseNode), __FILE__, __LINE__, MemoryFill::Uninitialised));
    for (int32_t k = 0; k < source->childCount; ++k) ParseNode_Copy(&dest->pChildren[k], &source->pChildren[k]);
  }
}

int Code_Phase3_ParseProgram(CCode* code, const ResolvedList* list, ParseNode* root) {
  // An old error would make the first Failed test stop this parse.
  g_ErrorState.codeError = 0;
  Parser p{code, list->pTokens, list->count, 0, 0};
  ParseNode_Init(root, p.Pos(0));
  if (list->count <= 0 || p.Kind(0) == eTOKEN_EOF) {
    root->kind = eNODE_EMPTY_PROGRAM;
    return 1;
  }
  // Code that opens with a brace must be that one block: `{ a = 1; } b = 2;` is refused, while `a
  // = 1; { b = 2; }` takes the path below.
  if (p.Kind(0) == eTOKEN_BEGIN) {
    const int32_t i = p.Statement(0, root);
    if (Parser::Failed()) return 0;
    if (p.Kind(i) != eTOKEN_EOF) {
      p.Error(i, "Program ends before end of the code.");
      return 0;
    }
    return 1;
  }
  root->kind = eNODE_BLOCK;
  std::vector<ParseNode> statements;
  int32_t i = 0;
  while (p.Kind(i) != eTOKEN_EOF) {
    statements.emplace_back();
    i = p.Statement(i, &statements.back());
    if (Parser::Failed()) break;
  }
  // Runs after an error as well, so the statements read so far hang under root.
  AdoptChildren(root, statements);
  return Parser::Failed() ? 0 : 1;
}

int Code_Phase3_ParseExpression(CCode* code, const ResolvedList* list, ParseNode* root, int32_t* rest) {
  g_ErrorState.codeError = 0;
  Parser p{code, list->pTokens, list->count, 0, 0};
  ParseNode_Init(root, p.Pos(0));
  // Tokens left over are not an error here; rest tells the caller where they start, and stays -1
  // when there are none or the parse failed. For `1 + 2 3` it becomes 6, the offset of the 3.
  if (rest != nullptr) *rest = -1;
  if (list->count <= 0 || p.Kind(0) == eTOKEN_EOF) {
    // Empty text counts as the constant 0, the value set by ParseNode_Init.
    root->kind = eNODE_CONSTANT;
    return 1;
  }
  const int32_t next = p.Expression(0, root);
  if (rest != nullptr && !Parser::Failed() && p.Kind(next) != eTOKEN_EOF) *rest = p.Pos(next);
  return Parser::Failed() ? 0 : 1;
}
