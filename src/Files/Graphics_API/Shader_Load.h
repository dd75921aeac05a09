// The game's shaders: the shader table that the SHDR chunk of the game file
// and kv_shader_load fill. A shader handle in game code is its index here;
// records are never removed before the teardown. Each record is compiled into
// a device program when it is added (ShadersM.h).
#pragma once

#include <cstdint>

struct ShaderRecord;

struct ShaderTable {
  ShaderRecord** ppRecords = nullptr;
  int32_t count = 0;
};
extern ShaderTable g_ShaderTable;

// The SHDR chunk loader (body, length, file base): every entry becomes a
// record and is compiled. A shader without blobs for this target, or whose
// program cannot be made, is announced on the console and carries the error
// text "Invalid shader". Always 1: loading never fails on a shader.
int Shader_LoadChunk(uint8_t* body, uint32_t length, uint8_t* base);
// Appends a record (program -1, no error) at index = the count before. The
// pointers are borrowed (texts and blobs of the game file), attribute names
// are copied into a new array.
ShaderRecord* GR_Shader_Add_Record(const char* name, int32_t kind, const char* const texts[6], const uint8_t* vertexBlob,
                                   uint32_t vertexSize, const uint8_t* pixelBlob, uint32_t pixelSize,
                                   const uint8_t* const extraBlobs[6], const uint32_t extraSizes[4], int32_t attributeCount,
                                   const char* const* attributes);
// The record of a handle, or null.
ShaderRecord* Shader_Get(int32_t handle);
// kv_shader_load's work: the two compiled blobs read whole from files of the
// installed folder make a record of kind 4 without a name, compiled; its
// handle whether or not it compiled (a file that cannot be read leaves its
// blob absent).
int32_t Shader_Load_Files(const char* vertexName, const char* pixelName);
// Teardown: no shader current or pending; every record and program freed.
void Shader_Free_All();
