// SHDR: the game's shaders. A project lists each shader's GLSL ES 3.00 texts
// (the device's "bytecode"); the packer compiles nothing but wraps each text
// in the blob the runner reads: the reflection tables of its stage (uniform
// blocks with their std140 sizes and member offsets, samplers, vertex
// inputs) worked out from the text's declarations, then the text.
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <string>
#include <vector>

class PackImage;
struct PackGame;

struct PackShader {
  bool present = true;  // false: an empty slot (offset 0)
  std::string name;
  int32_t kind = 1;
  std::string vertexText;  // empty: no blob for this target
  std::string pixelText;
  std::vector<std::string> attributes;
  // Files written beside game.win holding the two blobs (for kv_shader_load).
  std::string vertexFile;
  std::string pixelFile;
};

// The blob of one stage: header, tables A (blocks), B (members), C
// (samplers), E (vertex inputs) and the text. A declaration the reader does
// not understand fails with PackError naming it.
std::vector<uint8_t> PackShader_Blob(const std::string& text, bool vertexStage);
// project.json's "shaders" list; texts are read from the project folder.
// Blocks with one name in both stages are refused (the device joins them).
std::vector<PackShader> PackShader_Read(json_object* list, const std::string& projectDir);
void PackChunk_SHDR(PackImage& image, const PackGame& game);
// The exported blob files beside game.win.
void Pack_WriteShaderFiles(const std::vector<PackShader>& shaders, const std::string& dir);
