// SHDR writer and the blob maker. Entry: name, kind, six texts for other
// targets (none here), vertex blob, pixel blob, attribute count and names.
#include "Pack_SHDR.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "Pack_Game.h"
#include "Pack_Json.h"

namespace {

struct Block {
  std::string name;
  uint32_t slot = 0;
  uint32_t size = 0;
};
// Filled in two steps: TypeLayout sets kind, columns and rows, and Reflect sets the rest. size
// covers the whole array when elements is not 0; elements stays 0 for a member that is not an
// array.
struct Member {
  std::string name;
  uint32_t block = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t kind = 0;  // 0 scalar, 1 vector, 5 matrix
  uint32_t columns = 1;
  uint32_t rows = 1;
  uint32_t elements = 0;
};
struct Sampler {
  std::string name;
  uint32_t slot = 0;
};
// A vertex input split into an upper-case name and its trailing number: "TexCoord1" gives TEXCOORD
// and 1.
struct Input {
  std::string semantic;
  uint32_t index = 0;
};

// Runs before the patterns in Reflect, so that a declaration which is commented out is not
// matched.
std::string StripComments(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      // The skip stops on the newline or at the end of the text. The newline is put back because
      // the input pattern accepts one as the start of a declaration.
      out += '\n';
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t end = text.find("*/", i + 2);
      // end + 1 is the closing slash, which the loop's own step then passes. A comment that is
      // never closed swallows the rest of the text.
      i = end == std::string::npos ? text.size() : end + 1;
      // A space takes the comment's place so that the words on either side do not run together.
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

// std140 size and alignment of a member type; false for a type not known.
bool TypeLayout(const std::string& type, Member& m, uint32_t& size, uint32_t& align) {
  static const std::map<std::string, int> kVectors = {{"float", 1}, {"int", 1}, {"uint", 1}, {"bool", 1},
                                                      {"vec2", 2},  {"ivec2", 2}, {"uvec2", 2}, {"bvec2", 2},
                                                      {"vec3", 3},  {"ivec3", 3}, {"uvec3", 3}, {"bvec3", 3},
                                                      {"vec4", 4},  {"ivec4", 4}, {"uvec4", 4}, {"bvec4", 4}};
  static const std::map<std::string, int> kMatrices = {{"mat2", 2}, {"mat3", 3}, {"mat4", 4}};
  if (auto v = kVectors.find(type); v != kVectors.end()) {
    const uint32_t n = uint32_t(v->second);
    m.kind = n == 1 ? 0 : 1;
    m.columns = n;
    m.rows = 1;
    size = 4 * n;
    // A three-component vector takes 12 bytes but aligns to 16, so a float declared right after it
    // lands in the spare four bytes, at offset 12.
    align = n == 1 ? 4 : n == 2 ? 8 : 16;
    return true;
  }
  if (auto v = kMatrices.find(type); v != kMatrices.end()) {
    const uint32_t n = uint32_t(v->second);
    m.kind = 5;
    m.columns = n;
    m.rows = n;
    // Each column takes a full 16 bytes whatever its height, so a mat3 is 48 bytes, not 36.
    size = 16 * n;
    align = 16;
    return true;
  }
  return false;
}

// Next multiple of a at or above v; a must not be 0. RoundUp(20, 16) is 35 / 16 * 16 = 32, and a
// multiple of a stays as it is.
uint32_t RoundUp(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

// Takes the text between the parentheses of layout(...). A missing binding is an error, not slot
// 0; what only names the culprit in the message.
uint32_t BindingOf(const std::string& layout, const std::string& what) {
  static const std::regex kBinding(R"(binding\s*=\s*(\d+))");
  std::smatch m;
  if (!std::regex_search(layout, m, kBinding)) throw PackError("shader: " + what + " has no binding");
  return uint32_t(std::stoul(m[1].str()));
}

// Lists keep the order of the source text. Members of all blocks share one flat list, each
// pointing back to its block by index.
struct Reflection {
  std::vector<Block> blocks;
  std::vector<Member> members;
  std::vector<Sampler> samplers;
  std::vector<Input> inputs;
};

// Finds declarations by pattern matching, not by compiling the shader, and throws PackError on a
// block it cannot lay out.
Reflection Reflect(const std::string& source, bool vertexStage) {
  const std::string text = StripComments(source);
  Reflection r;
  static const std::regex kBlock(R"(layout\s*\(([^)]*)\)\s*uniform\s+(\w+)\s*\{([^}]*)\})");
  for (std::sregex_iterator it(text.begin(), text.end(), kBlock), end; it != end; ++it) {
    Block block;
    block.name = (*it)[2].str();
    block.slot = BindingOf((*it)[1].str(), "block " + block.name);
    if (block.slot > 11) throw PackError("shader: block " + block.name + " binding beyond 11");
    // The block is pushed after its members, so the current count is already the index it will
    // get.
    const uint32_t index = uint32_t(r.blocks.size());
    uint32_t offset = 0;
    const std::string body = (*it)[3].str();
    static const std::regex kMember(R"(([^;]+);)");
    for (std::sregex_iterator mt(body.begin(), body.end(), kMember), mend; mt != mend; ++mt) {
      std::vector<std::string> words;
      // Parentheses are not tokens, so "layout(row_major) mat4 m" yields layout, row_major, mat4,
      // m, and the first two are skipped as qualifiers.
      static const std::regex kWord(R"(\w+|\[\s*\d+\s*\]|,)");
      const std::string decl = (*mt)[1].str();
      for (std::sregex_iterator wt(decl.begin(), decl.end(), kWord), wend; wt != wend; ++wt) words.push_back(wt->str());
      static const std::set<std::string> kQualifiers = {"highp", "mediump", "lowp", "row_major", "column_major", "layout"};
      size_t w = 0;
      while (w < words.size() && kQualifiers.count(words[w]) != 0) ++w;
      if (w >= words.size()) throw PackError("shader: block " + block.name + ": a member without a type");
      const std::string type = words[w++];
      // One declaration can name several members of the same type, as in "float a, b[2];". Each
      // pass takes a name, its optional array size and the comma after it.
      while (w < words.size()) {
        Member m;
        m.block = index;
        m.name = words[w++];
        uint32_t size = 0, align = 0;
        if (!TypeLayout(type, m, size, align)) throw PackError("shader: block " + block.name + ": type " + type + " is not supported");
        if (w < words.size() && words[w][0] == '[') {
          // substr(1) drops the opening bracket; stoul skips blanks and stops at the closing one.
          m.elements = uint32_t(std::stoul(words[w].substr(1)));
          ++w;
          // Array elements each start on a 16-byte boundary, so float b[2] takes 32 bytes, not 8.
          const uint32_t stride = RoundUp(size, 16);
          size = stride * m.elements;
          align = 16;
        }
        // Align first, then advance. For "float a; vec3 b; float c;" the offsets are 0, 16 and 28,
        // and the running offset ends at 32.
        offset = RoundUp(offset, align);
        m.offset = offset;
        m.size = size;
        offset += size;
        r.members.push_back(m);
        if (w < words.size() && words[w] == ",") ++w;
      }
    }
    block.size = RoundUp(offset, 16);
    r.blocks.push_back(block);
  }
  // The optional word before the sampler type lets a precision qualifier through.
  static const std::regex kSampler(R"(layout\s*\(([^)]*)\)\s*uniform\s+(?:\w+\s+)?sampler\w*\s+(\w+)\s*;)");
  for (std::sregex_iterator it(text.begin(), text.end(), kSampler), end; it != end; ++it) {
    r.samplers.push_back({(*it)[2].str(), BindingOf((*it)[1].str(), "sampler " + (*it)[2].str())});
  }
  if (vertexStage) {
    // The name part is matched lazily and the digits greedily, so the trailing number lands in its
    // own group. The layout, location included, is skipped.
    static const std::regex kInput(R"((?:^|[;\n}])\s*(?:layout\s*\([^)]*\)\s*)?in\s+(?:\w+\s+)?\w+\s+([A-Za-z_]+?)(\d*)\s*;)");
    for (std::sregex_iterator it(text.begin(), text.end(), kInput), end; it != end; ++it) {
      std::string semantic = (*it)[1].str();
      for (char& c : semantic) c = char(std::toupper(static_cast<unsigned char>(c)));
      const std::string digits = (*it)[2].str();
      r.inputs.push_back({semantic, digits.empty() ? 0u : uint32_t(std::stoul(digits))});
    }
  }
  return r;
}

// Overwrites four existing bytes, lowest byte first; b must already reach at + 4.
void Put(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + uint32_t(i)] = uint8_t(v >> (8 * i));
}
// Reserves zeroed bytes and returns their offset. Offsets stay valid when the vector grows and
// moves, which pointers would not.
uint32_t Append(std::vector<uint8_t>& b, uint32_t bytes) {
  const uint32_t at = uint32_t(b.size());
  b.resize(b.size() + bytes, 0);
  return at;
}
uint32_t AppendText(std::vector<uint8_t>& b, const std::string& text) {
  const uint32_t at = uint32_t(b.size());
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
  return at;
}

std::string ReadText(const std::string& dir, const std::string& name) {
  const std::vector<uint8_t> bytes = Pack_ReadFile(std::filesystem::path(dir) / name);
  return std::string(bytes.begin(), bytes.end());
}

// Runs the full Reflect, so a layout error in the text also throws from here.
std::set<std::string> BlockNames(const std::string& text, bool vertexStage) {
  std::set<std::string> names;
  for (const Block& b : Reflect(text, vertexStage).blocks) names.insert(b.name);
  return names;
}

}  // namespace

// Builds a self-contained blob: a 52-byte header, four tables, the names, then the source text.
// Offsets inside count from the start of the blob, so it works the same inside the chunk or as a
// file.
std::vector<uint8_t> PackShader_Blob(const std::string& text, bool vertexStage) {
  const Reflection r = Reflect(text, vertexStage);
  std::vector<uint8_t> b(52, 0);
  Put(b, 0, 0x42535154u);  // "TQSB"
  Put(b, 4, uint32_t(r.blocks.size()));
  Put(b, 8, uint32_t(r.members.size()));
  Put(b, 12, uint32_t(r.samplers.size()));
  Put(b, 20, uint32_t(r.inputs.size()));
  Put(b, 24, uint32_t(text.size()));
  // The four tables are reserved before any name is appended, which keeps their entries
  // contiguous. With 1 block, 2 members, 1 sampler and 2 inputs they start at 52, 72, 136 and 148,
  // and the names at 188.
  const uint32_t a = Append(b, uint32_t(r.blocks.size()) * 20);
  const uint32_t bt = Append(b, uint32_t(r.members.size()) * 32);
  const uint32_t c = Append(b, uint32_t(r.samplers.size()) * 12);
  const uint32_t e = Append(b, uint32_t(r.inputs.size()) * 20);
  // An empty table keeps offset 0 in the header, since its reserved position would be that of
  // whatever follows.
  if (!r.blocks.empty()) Put(b, 28, a);
  if (!r.members.empty()) Put(b, 32, bt);
  if (!r.samplers.empty()) Put(b, 36, c);
  if (!r.inputs.empty()) Put(b, 44, e);
  for (size_t i = 0; i < r.blocks.size(); ++i) {
    const uint32_t at = a + uint32_t(i) * 20;
    // AppendText grows the vector before Put runs; Put then indexes the vector afresh, so a move
    // of its storage does no harm.
    Put(b, at, AppendText(b, r.blocks[i].name));
    Put(b, at + 4, r.blocks[i].slot);
    Put(b, at + 16, r.blocks[i].size);
  }
  for (size_t i = 0; i < r.members.size(); ++i) {
    const Member& m = r.members[i];
    const uint32_t at = bt + uint32_t(i) * 32;
    Put(b, at, AppendText(b, m.name));
    // The order is the entry's layout: seven words after the name offset fill the 32 bytes
    // reserved per member.
    const uint32_t words[7] = {m.block, m.offset, m.size, m.kind, m.columns, m.rows, m.elements};
    for (int k = 0; k < 7; ++k) Put(b, at + 4 + 4 * uint32_t(k), words[k]);
  }
  for (size_t i = 0; i < r.samplers.size(); ++i) {
    const uint32_t at = c + uint32_t(i) * 12;
    Put(b, at, AppendText(b, r.samplers[i].name));
    Put(b, at + 4, r.samplers[i].slot);
  }
  for (size_t i = 0; i < r.inputs.size(); ++i) {
    const uint32_t at = e + uint32_t(i) * 20;
    Put(b, at, AppendText(b, r.inputs[i].semantic));
    Put(b, at + 4, r.inputs[i].index);
  }
  const uint32_t code = uint32_t(b.size());
  // The text goes in unstripped and without a closing zero; its length is the header word at 24.
  b.insert(b.end(), text.begin(), text.end());
  Put(b, 48, code);
  return b;
}

std::vector<PackShader> PackShader_Read(json_object* list, const std::string& projectDir) {
  std::vector<PackShader> shaders;
  if (list == nullptr) return shaders;
  for (size_t i = 0; i < json_object_array_length(list); ++i) {
    const std::string where = "shaders[" + std::to_string(i) + "]";
    json_object* entry = json_object_array_get_idx(list, i);
    PackShader s;
    if (entry == nullptr) {
      // A null entry keeps its place in the list, so the shaders after it keep their indices.
      s.present = false;
      shaders.push_back(std::move(s));
      continue;
    }
    if (!json_object_is_type(entry, json_type_object)) throw PackError(where + ": an entry is an object or null");
    json_object_object_foreach(entry, key, value) {
      const std::string k = key;
      if (k == "kind") {
        s.kind = PackJson_Int(value, key, 0, 0x7FFFFFFF, where);
        continue;
      }
      if (k == "attributes") {
        if (!json_object_is_type(value, json_type_array)) throw PackError(where + ": \"attributes\" must be an array");
        for (size_t n = 0; n < json_object_array_length(value); ++n)
          s.attributes.push_back(json_object_get_string(json_object_array_get_idx(value, n)));
        continue;
      }
      // The keys handled below hold strings, so one check serves them all; kind and attributes
      // have left the loop body by now.
      if (!json_object_is_type(value, json_type_string)) throw PackError(where + ": \"" + k + "\" must be a string");
      const std::string text = json_object_get_string(value);
      if (k == "name") {
        s.name = text;
      } else if (k == "vertex") {
        // The value is a path, read at once relative to the project, whereas vertex_file and
        // pixel_file are only stored for Pack_WriteShaderFiles.
        s.vertexText = ReadText(projectDir, text);
      } else if (k == "pixel") {
        s.pixelText = ReadText(projectDir, text);
      } else if (k == "vertex_file") {
        s.vertexFile = text;
      } else if (k == "pixel_file") {
        s.pixelFile = text;
      } else {
        throw PackError(where + ": unknown key \"" + k + "\"");
      }
    }
    // Checked after the key loop because the keys may come in any order. Blocks are compared by
    // name alone, so even identical declarations in both stages are refused.
    if (!s.vertexText.empty() && !s.pixelText.empty()) {
      const std::set<std::string> vertexBlocks = BlockNames(s.vertexText, true);
      for (const std::string& name : BlockNames(s.pixelText, false)) {
        if (vertexBlocks.count(name) != 0) throw PackError(where + ": block " + name + " is named in both stages");
      }
    }
    shaders.push_back(std::move(s));
  }
  return shaders;
}

// Two passes: the first writes the entries with empty blob words, the second appends the blobs and
// patches those words.
void PackChunk_SHDR(PackImage& image, const PackGame& game) {
  if (game.shaders.empty()) return;
  const uint32_t chunk = image.BeginChunk("SHDR");
  const uint32_t table = image.OffsetTable(game.shaders.size());
  std::vector<uint32_t> blobWords;
  for (size_t i = 0; i < game.shaders.size(); ++i) {
    const PackShader& s = game.shaders[i];
    // Pushed for absent shaders too, so that blobWords stays in step with the shader index.
    blobWords.push_back(0);
    if (!s.present) continue;
    image.PatchOffset(table, i);
    image.StringRef(s.name);
    image.I32(s.kind);
    for (int t = 0; t < 6; ++t) image.U32(0);
    blobWords.back() = image.Pos();
    image.U32(0);
    image.U32(0);
    image.U32(uint32_t(s.attributes.size()));
    for (const std::string& a : s.attributes) image.StringRef(a);
  }
  for (size_t i = 0; i < game.shaders.size(); ++i) {
    const PackShader& s = game.shaders[i];
    const std::string* texts[2] = {&s.vertexText, &s.pixelText};
    for (int stage = 0; stage < 2; ++stage) {
      // A stage without text keeps 0 as its blob offset. This also skips the null entries from
      // PackShader_Read, whose place in blobWords holds no real position.
      if (texts[stage]->empty()) continue;
      image.Align(4);
      // The pixel word directly follows the vertex word, hence 4 * stage. The position is taken
      // after Align, or it would point at the padding.
      image.PatchU32(blobWords[i] + 4 * uint32_t(stage), image.Pos());
      const std::vector<uint8_t> blob = PackShader_Blob(*texts[stage], stage == 0);
      image.Raw(blob.data(), blob.size());
    }
  }
  image.EndChunk(chunk);
}

// Writes the same blobs as separate files. A stage is written only when it has both a file name
// and a text.
void Pack_WriteShaderFiles(const std::vector<PackShader>& shaders, const std::string& dir) {
  for (const PackShader& s : shaders) {
    if (!s.vertexFile.empty() && !s.vertexText.empty()) {
      const std::vector<uint8_t> blob = PackShader_Blob(s.vertexText, true);
      Pack_WriteFile(std::filesystem::path(dir) / s.vertexFile, blob.data(), blob.size());
    }
    if (!s.pixelFile.empty() && !s.pixelText.empty()) {
      const std::vector<uint8_t> blob = PackShader_Blob(s.pixelText, false);
      Pack_WriteFile(std::filesystem::path(dir) / s.pixelFile, blob.data(), blob.size());
    }
  }
}
