/*
 * Keeps numbered 3D models and turns calls from game code into stored commands of one shape: a
 * kind and ten 32-bit values. The Model_ functions find the model by number and append a command,
 * and the same list is what saving writes out, loading fills and drawing replays. A model holds
 * one recorder per texture value it was drawn with, so a command added after a draw shows only
 * with textures not yet drawn, until a clear drops the recorders. Model_IntegerValues ties writing
 * and reading together: both ask it which values are bits of an integer and which of a float.
 */
#include "Files/Graphics/Model.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Files/Base/RealToInt.h"
#include "Files/Graphics/Graphics_D3DPrimitive.h"
#include "Files/Graphics/Graphics_Recorder.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Base/LoadSave.h"
#include "Memory/MemoryManager.h"

// Indexed by model number. A null entry below g_ModelCount is a destroyed model whose number can
// be given out again.
static C3DModel** g_Models = nullptr;
static int32_t g_ModelCapacity = 0;
// One past the highest slot in use so far: destroying a model does not lower it, so numbers of
// other models stay valid.
static int32_t g_ModelCount = 0;

namespace {

// Copies the representation, not the number: 1.0f becomes 0x3F800000. Float undoes it exactly.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
float Float(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// A whole number of the file as a 32-bit integer (truncated; 0 outside).
int32_t Truncated(double d) {
  return Real_WithinToInt32(d, 0);
}

// A number of the file as a float: beyond the float range it saturates to
// an infinity rather than converting out of range.
float Narrowed(double d) {
  // The bound is the largest finite float. A NaN fails both comparisons and passes through the
  // cast as a NaN.
  if (d > 3.4028234663852886e38) return HUGE_VALF;
  if (d < -3.4028234663852886e38) return -HUGE_VALF;
  return float(d);
}

// The list may hold at most ten values, the size of v; those not given stay 0. A number without a
// model is ignored.
void Append(int32_t index, int32_t kind, std::initializer_list<uint32_t> values) {
  C3DModel* m = Model_Get(index);
  if (m == nullptr) return;
  uint32_t v[10] = {};
  int i = 0;
  for (uint32_t value : values) v[i++] = value;
  m->AddCommand(kind, v);
}

}  // namespace

// Bit k stands for value[k] and has to match the order in which the Model_ functions below fill
// the list: a coloured vertex stores x, y, z, colour, so its colour is value[3] and the mask is 1
// << 3. With a wrong bit, a saved colour would be printed as the float its bits happen to form.
uint32_t Model_IntegerValues(int32_t kind) {
  switch (kind) {
    case MODEL_VERTEX_COLOUR: return 1u << 3;
    case MODEL_VERTEX_TEXTURE_COLOUR: return 1u << 5;
    case MODEL_VERTEX_NORMAL_COLOUR: return 1u << 6;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR: return 1u << 8;
    // Value 8 is the closed flag and value 9 the steps; the ellipsoid has no flag, so its steps
    // are value 8.
    case MODEL_CYLINDER:
    case MODEL_CONE: return (1u << 8) | (1u << 9);
    case MODEL_ELLIPSOID: return 1u << 8;
    default: return 0;
  }
}

void C3DModel::AddCommand(int32_t kind, const uint32_t values[10]) {
  if (count == capacity) {
    // Room for 32 commands at first, then 64, 128 and so on. Only the pointers move when the array
    // grows; the commands stay where they are.
    const int32_t grown = count == 0 ? 32 : count * 2;
    MemoryManager::Resize(&commands, uint32_t(grown) * uint32_t(sizeof(ModelCommand*)), __FILE__, __LINE__);
    capacity = grown;
  }
  ModelCommand* c = static_cast<ModelCommand*>(MemoryManager::Alloc(sizeof(ModelCommand), __FILE__, __LINE__, MemoryFill::Zero));
  c->kind = kind;
  std::memcpy(c->value, values, sizeof(c->value));
  commands[count++] = c;
}

// Leaves the model empty but usable: a null array with capacity 0 makes the next AddCommand start
// again at 32. The recorders go as well, since they hold vertices made from the old commands.
void C3DModel::Clear() {
  for (int32_t i = 0; i < count; ++i) MemoryManager::Free(commands[i]);
  MemoryManager::Free(commands);
  commands = nullptr;
  count = capacity = 0;
  for (GraphicsRecorder* r = first; r != nullptr;) {
    // Read before the recorder is freed, as the link lives inside it.
    GraphicsRecorder* next = r->next;
    r->Free();
    // The recorder was built with placement new in manager memory, so its destructor is called by
    // hand before the memory goes back.
    r->~GraphicsRecorder();
    MemoryManager::Free(r);
    r = next;
  }
  first = last = nullptr;
  recorderCount = 0;
}

// Four decimals are all that is kept, so a coordinate of 0.00001 is saved as 0.0000. Integers are
// printed as signed: the bits 0xFFFFFFFF become -1.0000.
std::string C3DModel::Text() const {
  std::string text = "100\r\n" + std::to_string(count) + "\r\n";
  for (int32_t i = 0; i < count; ++i) {
    const ModelCommand& c = *commands[i];
    text += std::to_string(c.kind);
    const uint32_t integers = Model_IntegerValues(c.kind);
    for (int k = 0; k < 10; ++k) {
      const double v = (integers & (1u << k)) != 0 ? double(int32_t(c.value[k])) : double(Float(c.value[k]));
      // " %10.4f" without the locale's say.
      char number[400];
      // The longest finite float has 39 digits before the point, so with sign, point and four
      // decimals it fits the buffer easily.
      const auto r = std::to_chars(number, number + sizeof number, v, std::chars_format::fixed, 4);
      const size_t length = size_t(r.ptr - number);
      text += ' ';
      // Pads to a width of ten: 1.5000 has six characters and gets four more spaces. Longer
      // numbers are not cut, and the space added before keeps them apart from their neighbour.
      if (length < 10) text.append(10 - length, ' ');
      text.append(number, length);
    }
    text += "\r\n";
  }
  return text;
}

int C3DModel::Save(const char* path) {
  const std::string text = Text();
  return _WriteFile(path, text.data(), int(text.size())) != 0 ? 1 : 0;
}

// Adds to the commands already there; Load clears the model first. The data needs no terminating
// zero, as reading stops at end.
bool C3DModel::Parse(const uint8_t* data, uint32_t size) {
  const char* p = reinterpret_cast<const char*>(data);
  const char* end = p + size;
  // The next non-empty line, or false at the end of the data.
  auto line = [&](const char** start, const char** stop) {
    while (p < end && (*p == '\r' || *p == '\n')) ++p;
    if (p >= end) return false;
    *start = p;
    while (p < end && *p != '\r' && *p != '\n') ++p;
    *stop = p;
    return true;
  };
  const char *a, *b;
  if (!line(&a, &b) || std::string(a, b) != "100") return false;
  int64_t declared = 0;
  if (line(&a, &b)) {
    while (a < b && *a == ' ') ++a;
    // from_chars does not skip spaces itself, hence the loop before it. If the count line is
    // missing or holds no number, declared stays 0 and the result is a valid empty model.
    std::from_chars(a, b, declared);
  }
  // The count never sizes the array past the lines that follow.
  for (int64_t n = 0; n < declared && line(&a, &b); ++n) {
    double numbers[11] = {};
    for (int k = 0; k < 11; ++k) {
      while (a < b && (*a == ' ' || *a == '\t')) ++a;
      if (a >= b) break;
      const auto r = std::from_chars(a, b, numbers[k]);
      // A number that cannot be read ends the line's parsing; it and the values after it stay 0.
      if (r.ec != std::errc()) break;
      a = r.ptr;
    }
    const int32_t kind = Truncated(numbers[0]);
    const uint32_t integers = Model_IntegerValues(kind);
    uint32_t values[10];
    for (int k = 0; k < 10; ++k) {
      // Passing through a signed integer undoes what Text wrote: -1.0000 becomes -1 and then
      // 0xFFFFFFFF again.
      values[k] = (integers & (1u << k)) != 0 ? uint32_t(Truncated(numbers[k + 1])) : Bits(Narrowed(numbers[k + 1]));
    }
    AddCommand(kind, values);
  }
  return true;
}

int C3DModel::Load(const char* path) {
  // The old contents go before the file is read, so a failed load also leaves the model empty.
  Clear();
  int size = 0;
  uint8_t* data = LoadSave_ReadFile(path, &size);
  if (data == nullptr) return 0;
  const bool ok = Parse(data, uint32_t(size > 0 ? size : 0));
  MemoryManager::Free(data);
  if (!ok) Clear();
  return ok ? 1 : 0;
}

// Looks for a recorder made with this texture value and draws it; without one, it makes a
// recorder, replays the commands into it and then draws it at the position.
void C3DModel::Draw(int64_t texture, float x, float y, float z) {
  const uint32_t drawColour = GR_D3D_Draw_Colour();
  for (GraphicsRecorder* r = first; r != nullptr; r = r->next) {
    if (r->textureValue != texture) continue;
    // The value may name another texture since it was recorded (the old one
    // freed, its id taken again).
    r->texture = GR_Texture_From_Value(texture);
    if (r->colourKey != 1 && r->colourKey != int64_t(drawColour)) r->SetColour(drawColour);
    r->Draw(x, y, z);
    return;
  }
  GraphicsRecorder* r = new (MemoryManager::Alloc(sizeof(GraphicsRecorder), __FILE__, __LINE__, MemoryFill::Zero)) GraphicsRecorder();
  r->colourKey = drawColour;
  r->textureValue = texture;
  r->texture = GR_Texture_From_Value(texture);
  r->previous = last;
  if (last != nullptr) last->next = r; else first = r;
  last = r;
  ++recorderCount;
  // The drawing calls in the loop are recorded while this is set. It must be null again after the
  // loop, or later drawing by the game would land in this model.
  g_pActiveRecorder = r;
  g_D3DUsedDrawColour = false;
  for (int32_t i = 0; i < count; ++i) {
    const ModelCommand& c = *commands[i];
    float f[10];
    // Integer values are turned into floats here too, but those entries are meaningless; the cases
    // below take such values from c.value instead.
    for (int k = 0; k < 10; ++k) f[k] = Float(c.value[k]);
    switch (c.kind) {
      // The primitive kind is stored as a float, so it is rounded back to a whole number. The
      // texture is the one given to this draw; commands do not store any.
      case MODEL_PRIMITIVE_BEGIN: GR_D3D_Primitive_Begin(Real_QuantityRoundToInt32(f[0]), texture); break;
      case MODEL_PRIMITIVE_END: GR_D3D_Primitive_End(); break;
      case MODEL_VERTEX: GR_D3D_Vertex(f[0], f[1], f[2]); break;
      case MODEL_VERTEX_COLOUR: GR_D3D_Vertex_Colour(f[0], f[1], f[2], c.value[3], f[4]); break;
      case MODEL_VERTEX_TEXTURE: GR_D3D_Vertex_Texture(f[0], f[1], f[2], f[3], f[4]); break;
      case MODEL_VERTEX_TEXTURE_COLOUR: GR_D3D_Vertex_Texture_Colour(f[0], f[1], f[2], f[3], f[4], c.value[5], f[6]); break;
      case MODEL_VERTEX_NORMAL: GR_D3D_Vertex_Normal(f[0], f[1], f[2], f[3], f[4], f[5]); break;
      case MODEL_VERTEX_NORMAL_COLOUR:
        GR_D3D_Vertex_Normal_Colour(f[0], f[1], f[2], f[3], f[4], f[5], c.value[6], f[7]);
        break;
      case MODEL_VERTEX_NORMAL_TEXTURE: GR_D3D_Vertex_Normal_Texture(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]); break;
      case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR:
        GR_D3D_Vertex_Normal_Texture_Colour(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], c.value[8], f[9]);
        break;
      case MODEL_BLOCK: GR_D3D_Draw_Block(texture, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]); break;
      case MODEL_CYLINDER:
        // Only the low byte of the closed flag counts: 1 is closed, 256 would be open.
        GR_D3D_Draw_Cylinder(texture, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], (c.value[8] & 0xFFu) != 0,
                             int32_t(c.value[9]));
        break;
      case MODEL_CONE:
        GR_D3D_Draw_Cone(texture, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], (c.value[8] & 0xFFu) != 0, int32_t(c.value[9]));
        break;
      case MODEL_ELLIPSOID: GR_D3D_Draw_Ellipsoid(texture, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], int32_t(c.value[8])); break;
      case MODEL_WALL: GR_D3D_Draw_Wall(texture, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]); break;
      case MODEL_FLOOR: GR_D3D_Draw_Floor(texture, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]); break;
      // A file can bring in kinds outside the list; they are kept and saved again but draw
      // nothing.
      default: break;
    }
  }
  if (!g_D3DUsedDrawColour) r->colourKey = 0;
  g_pActiveRecorder = nullptr;
  r->Draw(x, y, z);
}

// Null both for a number out of range and for a destroyed model, so callers need a single check.
C3DModel* Model_Get(int32_t index) {
  if (index < 0 || index >= g_ModelCount) return nullptr;
  return g_Models[index];
}

// Reuses the lowest free number: with models 0, 1 and 2, destroying 1 makes the next call return
// 1.
int32_t Model_Create() {
  int32_t slot = 0;
  while (slot < g_ModelCount && g_Models[slot] != nullptr) ++slot;
  if (slot == g_ModelCount) {
    if (g_ModelCount == g_ModelCapacity) {
      g_ModelCapacity += 16;
      // The added entries need no clearing, because only those below g_ModelCount are read and the
      // new one is filled at once.
      MemoryManager::Resize(&g_Models, uint32_t(g_ModelCapacity) * uint32_t(sizeof(C3DModel*)), __FILE__, __LINE__);
    }
    ++g_ModelCount;
  }
  g_Models[slot] = new (MemoryManager::Alloc(sizeof(C3DModel), __FILE__, __LINE__, MemoryFill::Zero)) C3DModel();
  return slot;
}

void Model_Destroy(int32_t index) {
  C3DModel* m = Model_Get(index);
  if (m == nullptr) return;
  m->Free();
  m->~C3DModel();
  MemoryManager::Free(m);
  // Without this the number would still lead to freed memory, and Model_Create could not reuse the
  // slot.
  g_Models[index] = nullptr;
}

void Model_Clear(int32_t index) {
  if (C3DModel* m = Model_Get(index)) m->Clear();
}
int Model_Save(int32_t index, const char* path) {
  C3DModel* m = Model_Get(index);
  return m != nullptr ? m->Save(path) : 0;
}
int Model_Load(int32_t index, const char* path) {
  C3DModel* m = Model_Get(index);
  return m != nullptr ? m->Load(path) : 0;
}
void Model_Draw(int32_t index, int64_t texture, float x, float y, float z) {
  if (C3DModel* m = Model_Get(index)) m->Draw(texture, x, y, z);
}

// Stored as a float, unlike colours and steps, so Model_IntegerValues has no bit for this kind.
void Model_PrimitiveBegin(int32_t index, int32_t kind) { Append(index, MODEL_PRIMITIVE_BEGIN, {Bits(float(kind))}); }
void Model_PrimitiveEnd(int32_t index) { Append(index, MODEL_PRIMITIVE_END, {}); }
void Model_Vertex(int32_t index, float x, float y, float z) { Append(index, MODEL_VERTEX, {Bits(x), Bits(y), Bits(z)}); }
void Model_VertexColour(int32_t index, float x, float y, float z, int32_t colour, float alpha) {
  Append(index, MODEL_VERTEX_COLOUR, {Bits(x), Bits(y), Bits(z), uint32_t(colour), Bits(alpha)});
}
void Model_VertexTexture(int32_t index, float x, float y, float z, float u, float v) {
  Append(index, MODEL_VERTEX_TEXTURE, {Bits(x), Bits(y), Bits(z), Bits(u), Bits(v)});
}
void Model_VertexTextureColour(int32_t index, float x, float y, float z, float u, float v, int32_t colour, float alpha) {
  Append(index, MODEL_VERTEX_TEXTURE_COLOUR, {Bits(x), Bits(y), Bits(z), Bits(u), Bits(v), uint32_t(colour), Bits(alpha)});
}
void Model_VertexNormal(int32_t index, float x, float y, float z, float nx, float ny, float nz) {
  Append(index, MODEL_VERTEX_NORMAL, {Bits(x), Bits(y), Bits(z), Bits(nx), Bits(ny), Bits(nz)});
}
void Model_VertexNormalColour(int32_t index, float x, float y, float z, float nx, float ny, float nz, int32_t colour, float alpha) {
  Append(index, MODEL_VERTEX_NORMAL_COLOUR,
         {Bits(x), Bits(y), Bits(z), Bits(nx), Bits(ny), Bits(nz), uint32_t(colour), Bits(alpha)});
}
void Model_VertexNormalTexture(int32_t index, float x, float y, float z, float nx, float ny, float nz, float u, float v) {
  Append(index, MODEL_VERTEX_NORMAL_TEXTURE, {Bits(x), Bits(y), Bits(z), Bits(nx), Bits(ny), Bits(nz), Bits(u), Bits(v)});
}
void Model_VertexNormalTextureColour(int32_t index, float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                     int32_t colour, float alpha) {
  Append(index, MODEL_VERTEX_NORMAL_TEXTURE_COLOUR,
         {Bits(x), Bits(y), Bits(z), Bits(nx), Bits(ny), Bits(nz), Bits(u), Bits(v), uint32_t(colour), Bits(alpha)});
}
void Model_Block(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr) {
  Append(index, MODEL_BLOCK, {Bits(x1), Bits(y1), Bits(z1), Bits(x2), Bits(y2), Bits(z2), Bits(hr), Bits(vr)});
}
void Model_Wall(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr) {
  Append(index, MODEL_WALL, {Bits(x1), Bits(y1), Bits(z1), Bits(x2), Bits(y2), Bits(z2), Bits(hr), Bits(vr)});
}
void Model_Floor(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr) {
  Append(index, MODEL_FLOOR, {Bits(x1), Bits(y1), Bits(z1), Bits(x2), Bits(y2), Bits(z2), Bits(hr), Bits(vr)});
}
// closed and steps come first in the call but are stored last, as values 8 and 9, where Draw and
// Model_IntegerValues expect them.
void Model_Cylinder(int32_t index, bool closed, int32_t steps, float x1, float y1, float z1, float x2, float y2, float z2, float hr,
                    float vr) {
  Append(index, MODEL_CYLINDER,
         {Bits(x1), Bits(y1), Bits(z1), Bits(x2), Bits(y2), Bits(z2), Bits(hr), Bits(vr), closed ? 1u : 0u, uint32_t(steps)});
}
void Model_Cone(int32_t index, bool closed, int32_t steps, float x1, float y1, float z1, float x2, float y2, float z2, float hr,
                float vr) {
  Append(index, MODEL_CONE,
         {Bits(x1), Bits(y1), Bits(z1), Bits(x2), Bits(y2), Bits(z2), Bits(hr), Bits(vr), closed ? 1u : 0u, uint32_t(steps)});
}
void Model_Ellipsoid(int32_t index, int32_t steps, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr) {
  Append(index, MODEL_ELLIPSOID, {Bits(x1), Bits(y1), Bits(z1), Bits(x2), Bits(y2), Bits(z2), Bits(hr), Bits(vr), uint32_t(steps)});
}

// The models go before the table that points to them. With the counts back at 0, Model_Create can
// start a new table from number 0.
void Model_Free_All() {
  for (int32_t i = 0; i < g_ModelCount; ++i) Model_Destroy(i);
  MemoryManager::Free(g_Models);
  g_Models = nullptr;
  g_ModelCount = g_ModelCapacity = 0;
}
