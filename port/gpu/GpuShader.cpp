// Reading the layer's shader text: a small scan of the global declarations of
// a GLSL ES 3.00 source (function bodies and blocks are skipped), enough to
// learn the vertex inputs, the uniform blocks and samplers with their binding
// slots, and to rewrite the two things OpenGL ES 3.0 needs differently.
#include <cctype>
#include <cstring>

#include "port/gpu/GpuInternal.h"

namespace gpu {

namespace {

// Half-open byte range [begin, end) into the source text. With both flags false the token is a
// single punctuation mark, which the scan recognises by its first byte.
struct Token {
  size_t begin;
  size_t end;
  bool ident;
  bool number;
};

// The casts matter: the ctype functions do not accept negative values, and a plain char above 127
// can be one.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits the text into identifiers, numbers and single punctuation marks,
// skipping white space, comments and preprocessor lines.
void Tokenize(const std::string& s, std::vector<Token>* out) {
  size_t i = 0;
  const size_t n = s.size();
  bool lineStart = true;
  while (i < n) {
    const char c = s[i];
    if (c == '\n') {
      lineStart = true;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      // An unclosed block comment swallows the rest of the text.
      const size_t close = s.find("*/", i + 2);
      i = close == std::string::npos ? n : close + 2;
      continue;
    }
    // A directive may have only white space or comments before it on its line. Conditionals are
    // not evaluated, so declarations in both branches of an #if are scanned. A backslash at the
    // end of the line carries the directive on to the next one.
    if (c == '#' && lineStart) {
      while (i < n && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < n && s[i + 1] == '\n') ++i;
        ++i;
      }
      continue;
    }
    lineStart = false;
    Token t{i, i + 1, false, false};
    if (IsIdentStart(c)) {
      while (t.end < n && IsIdentChar(s[t.end])) ++t.end;
      t.ident = true;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      while (t.end < n && (IsIdentChar(s[t.end]) || s[t.end] == '.')) ++t.end;
      t.number = true;
    }
    out->push_back(t);
    i = t.end;
  }
}

// Replaces the source bytes [begin, end) with text. Edits must be stored in ascending order
// without overlap, because the final pass copies the gaps between them in one forward sweep.
struct Edit {
  size_t begin;
  size_t end;
  std::string text;
};

// Matches anywhere in the name, so isampler2D, usampler3D and sampler2DShadow count as well.
bool IsSamplerType(const std::string& type) {
  return type.find("sampler") != std::string::npos;
}

bool IsIntegerType(const std::string& type) {
  return type == "int" || type == "uint" || type.rfind("ivec", 0) == 0 || type.rfind("uvec", 0) == 0;
}

const char kVertexWrapper[] =
    "\nuniform float gpu_FlipY;\n"
    "void main()\n"
    "{\n"
    "    gpu_main();\n"
    "    gl_Position.y *= gpu_FlipY;\n"
    "    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n"
    "    gl_PointSize = 1.0;\n"
    "}\n";

}  // namespace

// "TexCoord12" gives "TEXCOORD" and 12; "Position" has no trailing digits and gives "POSITION" and
// 0.
void Shader_SplitSemantic(const std::string& name, std::string* semantic, uint32_t* index) {
  size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
  semantic->clear();
  for (size_t i = 0; i < digits; ++i) semantic->push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(name[i]))));
  *index = 0;
  // At most six digits are read, so the index stays at 999999 or below and cannot overflow.
  for (size_t i = digits; i < name.size() && i < digits + 6; ++i) *index = *index * 10 + static_cast<uint32_t>(name[i] - '0');
}

// Inputs, blocks and samplers are appended to out as their declarations are met, while changes to
// the text are only noted as edits and applied at the end. A failure after the scan therefore
// leaves the lists filled but out->text untouched.
bool Shader_Prepare(const char* text, size_t length, bool vertex, ShaderInfo* out, std::string* error) {
  if (text == nullptr || length == 0) {
    *error = "empty shader text";
    return false;
  }
  // The text may carry its terminating zero in the length.
  while (length > 0 && text[length - 1] == '\0') --length;
  const std::string src(text, length);
  if (std::memchr(src.data(), '\0', src.size()) != nullptr) {
    *error = "shader text holds a zero byte";
    return false;
  }
  std::vector<Token> tokens;
  Tokenize(src, &tokens);
  auto str = [&](size_t k) { return src.substr(tokens[k].begin, tokens[k].end - tokens[k].begin); };

  std::vector<Edit> edits;
  bool sawMain = false;
  int braceDepth = 0;
  size_t declStart = 0;  // first token of the current global declaration
  for (size_t k = 0; k < tokens.size(); ++k) {
    const char c = src[tokens[k].begin];
    const bool punct = !tokens[k].ident && !tokens[k].number;
    if (braceDepth > 0) {
      if (punct && c == '{') ++braceDepth;
      if (punct && c == '}') {
        // What follows the closing brace starts a new declaration: in "uniform B { ... } b;" the
        // instance name is read alone and, lacking "uniform", is not recorded.
        if (--braceDepth == 0) declStart = k + 1;
      }
      continue;
    }
    // Renamed so that the appended wrapper can be the real main. Fragment shaders keep theirs.
    if (vertex && tokens[k].ident && str(k) == "main" && k + 1 < tokens.size() && src[tokens[k + 1].begin] == '(') {
      edits.push_back({tokens[k].begin, tokens[k].end, "gpu_main"});
      sawMain = true;
    }
    if (!punct || (c != ';' && c != '{')) continue;

    // A global declaration or block head from declStart to k. Take its layout
    // qualifier apart first.
    uint32_t binding = UINT32_MAX;
    size_t d = declStart;
    std::vector<std::string> words;  // identifiers outside the layout qualifier
    bool hasParen = false;
    bool hasBracket = false;
    for (; d < k; ++d) {
      if (tokens[d].ident && str(d) == "layout" && d + 1 < k && src[tokens[d + 1].begin] == '(') {
        size_t close = d + 2;
        while (close < k && src[tokens[close].begin] != ')') ++close;
        if (close >= k) break;
        // Items between the parentheses, separated by commas.
        std::vector<std::pair<size_t, size_t>> items;
        size_t itemStart = d + 2;
        // Runs up to and including the closing parenthesis, which ends the last item as a comma
        // ends the others.
        for (size_t j = d + 2; j <= close; ++j) {
          if (j == close || src[tokens[j].begin] == ',') {
            if (j > itemStart) items.emplace_back(itemStart, j);
            itemStart = j + 1;
          }
        }
        std::string rebuilt;
        for (const auto& item : items) {
          // GLSL ES 3.00 has no binding qualifier, so the number is kept for the caller and the
          // item dropped: "layout(std140, binding = 2)" yields 2 and becomes "layout(std140)",
          // while "layout(binding = 1)" vanishes whole.
          if (item.second - item.first == 3 && str(item.first) == "binding" && src[tokens[item.first + 1].begin] == '=' &&
              tokens[item.first + 2].number) {
            binding = static_cast<uint32_t>(std::strtoul(str(item.first + 2).c_str(), nullptr, 0));
            continue;
          }
          if (!rebuilt.empty()) rebuilt += ", ";
          rebuilt += src.substr(tokens[item.first].begin, tokens[item.second - 1].end - tokens[item.first].begin);
        }
        if (binding != UINT32_MAX) {
          edits.push_back({tokens[d].begin, tokens[close].end, rebuilt.empty() ? std::string() : "layout(" + rebuilt + ")"});
        }
        d = close;
        continue;
      }
      const char ch = src[tokens[d].begin];
      // "uniform highp sampler2D tex;" gives uniform, highp, sampler2D, tex: the name comes last
      // and the type just before it, which the tests below rely on.
      if (tokens[d].ident) words.push_back(str(d));
      // A parenthesis outside the layout marks a function head, whose "in" parameters must not
      // pass for vertex inputs.
      if (!tokens[d].ident && ch == '(') hasParen = true;
      if (!tokens[d].ident && ch == '[') hasBracket = true;
    }
    bool isUniform = false;
    bool isIn = false;
    for (const auto& w : words) {
      if (w == "uniform") isUniform = true;
      if (w == "in") isIn = true;
    }
    if (c == '{') {
      if (isUniform && !hasParen && words.size() >= 2) {
        // A block without a binding is given slot 0, as is a sampler below.
        out->blocks.push_back({words.back(), binding == UINT32_MAX ? 0 : binding});
      }
      ++braceDepth;  // a block, struct or function body: nothing inside is global
      continue;
    }
    // A declaration ended by ';'.
    if (!hasParen && isUniform && words.size() >= 3 && IsSamplerType(words[words.size() - 2])) {
      out->samplers.push_back({words.back(), binding == UINT32_MAX ? 0 : binding});
    } else if (vertex && !hasParen && isIn && !isUniform && words.size() >= 3) {
      ShaderInput input;
      input.name = words.back();
      Shader_SplitSemantic(input.name, &input.semantic, &input.semanticIndex);
      input.integer = IsIntegerType(words[words.size() - 2]);
      if (!hasBracket) out->inputs.push_back(input);
    }
    declStart = k + 1;
  }
  // The depth never drops below zero, so anything else here means a brace was still open at the
  // end.
  if (braceDepth != 0) {
    *error = "unbalanced braces";
    return false;
  }
  if (vertex && !sawMain) {
    *error = "no main";
    return false;
  }

  std::string result;
  result.reserve(src.size() + sizeof(kVertexWrapper));
  size_t pos = 0;
  for (const Edit& e : edits) {
    result.append(src, pos, e.begin - pos);
    result += e.text;
    pos = e.end;
  }
  result.append(src, pos, std::string::npos);
  if (vertex) result += kVertexWrapper;
  out->text = std::move(result);
  return true;
}

}  // namespace gpu
