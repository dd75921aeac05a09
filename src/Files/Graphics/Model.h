// 3D models: a recorded sequence of 3D drawing commands (primitive lists,
// vertices, solids) built by game code, saved to and loaded from a text file
// and drawn at a position with a texture. The first draw with a texture
// replays the commands into a GraphicsRecorder; later draws with that texture
// draw the recorded vertices, recoloured when the drawing colour changed.
//
// File: "100", the command count, then one line per command: the kind as
// "%d" and ten values as " %10.4f" (integers written as numbers too); lines
// end with CR LF; on reading CR or LF ends a line and empty lines are skipped.
#pragma once

#include <cstdint>
#include <string>

class GraphicsRecorder;

enum : int32_t {
  MODEL_PRIMITIVE_BEGIN = 0,
  MODEL_PRIMITIVE_END = 1,
  MODEL_VERTEX = 2,
  MODEL_VERTEX_COLOUR = 3,
  MODEL_VERTEX_TEXTURE = 4,
  MODEL_VERTEX_TEXTURE_COLOUR = 5,
  MODEL_VERTEX_NORMAL = 6,
  MODEL_VERTEX_NORMAL_COLOUR = 7,
  MODEL_VERTEX_NORMAL_TEXTURE = 8,
  MODEL_VERTEX_NORMAL_TEXTURE_COLOUR = 9,
  MODEL_BLOCK = 10,
  MODEL_CYLINDER = 11,
  MODEL_CONE = 12,
  MODEL_ELLIPSOID = 13,
  MODEL_WALL = 14,
  MODEL_FLOOR = 15,
};

// Ten 32-bit values: floats, or integers stored as their bits where the kind
// holds one (colours, the closed flag, steps).
struct ModelCommand {
  int32_t kind;
  uint32_t value[10];
};

class C3DModel {
 public:
  int32_t count = 0;
  int32_t capacity = 0;
  ModelCommand** commands = nullptr;  // owned
  GraphicsRecorder* first = nullptr;  // owned
  GraphicsRecorder* last = nullptr;
  int32_t recorderCount = 0;

  // values: the ten 32-bit values as stored.
  void AddCommand(int32_t kind, const uint32_t values[10]);
  void Clear();
  void Free() { Clear(); }
  // 1, or 0 when the file cannot be written.
  int Save(const char* path);
  // 1, or 0 for no data or a first line other than "100" (the model is left
  // empty).
  int Load(const char* path);
  // Reads the text of a model file; false for a wrong first line.
  bool Parse(const uint8_t* data, uint32_t size);
  // The text of the file.
  std::string Text() const;
  void Draw(int64_t texture, float x, float y, float z);
};

// Which values of a kind are integers: bit i set for value i + 1.
uint32_t Model_IntegerValues(int32_t kind);

C3DModel* Model_Get(int32_t index);
int32_t Model_Create();
void Model_Destroy(int32_t index);
void Model_Clear(int32_t index);
int Model_Save(int32_t index, const char* path);
int Model_Load(int32_t index, const char* path);
void Model_Draw(int32_t index, int64_t texture, float x, float y, float z);
void Model_PrimitiveBegin(int32_t index, int32_t kind);
void Model_PrimitiveEnd(int32_t index);
void Model_Vertex(int32_t index, float x, float y, float z);
void Model_VertexColour(int32_t index, float x, float y, float z, int32_t colour, float alpha);
void Model_VertexTexture(int32_t index, float x, float y, float z, float u, float v);
void Model_VertexTextureColour(int32_t index, float x, float y, float z, float u, float v, int32_t colour, float alpha);
void Model_VertexNormal(int32_t index, float x, float y, float z, float nx, float ny, float nz);
void Model_VertexNormalColour(int32_t index, float x, float y, float z, float nx, float ny, float nz, int32_t colour, float alpha);
void Model_VertexNormalTexture(int32_t index, float x, float y, float z, float nx, float ny, float nz, float u, float v);
void Model_VertexNormalTextureColour(int32_t index, float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                     int32_t colour, float alpha);
void Model_Block(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr);
void Model_Wall(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr);
void Model_Floor(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr);
void Model_Cylinder(int32_t index, bool closed, int32_t steps, float x1, float y1, float z1, float x2, float y2, float z2, float hr,
                    float vr);
void Model_Cone(int32_t index, bool closed, int32_t steps, float x1, float y1, float z1, float x2, float y2, float z2, float hr,
                float vr);
void Model_Ellipsoid(int32_t index, int32_t steps, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr);
// Teardown: every model and the table.
void Model_Free_All();
