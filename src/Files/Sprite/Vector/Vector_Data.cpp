// Reading vector sprite data (an SPRT record from word 18, or a ".kvs" file):
// the JPEG tables, the item dictionary with its shapes, gradients and
// bitmaps, the frames and their placed objects, and the collision masks.
//
// Everything is read with bounds: every count is checked against the bytes
// that remain before anything is allocated for it, every index against what
// it indexes (triangles and fringe edges against their vertex counts), and
// every length against the data. Data that does not fit fails the load and
// leaves the sprite as it was.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/MemoryStream.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Base/LoadSave.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector/Sprite_Vector.h"
#include "Files/Sprite/Vector/Vector_Data.h"
#include "Memory/MemoryManager.h"

namespace {

// The most mask bytes (width x height x count) a vector sprite may ask for.
constexpr uint64_t kMaxMaskBytes = 256u << 20;

// Memory is zero-filled, so counts not yet read are 0 and the loops in Vector_Free skip what was
// never loaded. A count of 0 gives null, not an empty block. The byte size is passed on as 32
// bits, so callers must bound the count first.
template <typename T>
T* NewArray(uint64_t count) {
  if (count == 0) return nullptr;
  return static_cast<T*>(MemoryManager::Alloc(static_cast<uint32_t>(count * sizeof(T)), __FILE__, __LINE__, MemoryFill::Zero));
}

// Little-endian words read with bounds; the first failure sticks.
class VectorReader {
 public:
  VectorReader(const uint8_t* data, uint32_t size) : m_pData(data), m_size(size) {}
  bool Ok() const { return m_ok; }
  void Fail() { m_ok = false; }
  // After a failure this is 0, so later reads fail too and return 0. Callers can therefore read
  // several fields in a row and test Ok() once.
  uint32_t Remaining() const { return m_ok ? m_size - m_pos : 0; }
  uint32_t U32() {
    if (Remaining() < 4) {
      m_ok = false;
      return 0;
    }
    const uint8_t* p = m_pData + m_pos;
    m_pos += 4;
    // The bytes 78 56 34 12 (hex) give 0x12345678 on any host. The top byte is widened to unsigned
    // first, because shifting it as an int could run into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32() {
    const uint32_t w = U32();
    float f;
    std::memcpy(&f, &w, 4);
    return f;
  }
  // A count of entries of wordsEach words each: not negative and fitting the
  // bytes that remain.
  int32_t Count(uint32_t wordsEach) {
    const int32_t n = I32();
    // The product is taken in 64 bits: n = 0x40000000 with two words each needs 2^33 bytes, which
    // would wrap to 0 in 32 bits and pass. For entries of varying size, wordsEach is only their
    // least size.
    if (n < 0 || static_cast<uint64_t>(n) * wordsEach * 4 > Remaining()) {
      m_ok = false;
      return 0;
    }
    return n;
  }
  // n bytes at the position (then skipped), or null when they do not fit.
  const uint8_t* Bytes(uint32_t n) {
    if (Remaining() < n) {
      m_ok = false;
      return nullptr;
    }
    // The pointer goes straight into the input buffer, so it is valid only as long as the caller
    // keeps that buffer.
    const uint8_t* p = m_pData + m_pos;
    m_pos += n;
    return p;
  }
  void Align4() {
    // Padding counts from the start of the data: position 5 skips 3 bytes to 8, position 8 skips
    // none. Data that ends before its padding counts as a failure.
    const uint32_t pad = (4 - (m_pos & 3)) & 3;
    if (pad != 0) Bytes(pad);
  }

 private:
  const uint8_t* m_pData;
  uint32_t m_size;
  uint32_t m_pos = 0;
  bool m_ok = true;
};

// A matrix takes nine words, of which the last three are read past and dropped. The 25 words per
// object in ReadFrames include all nine.
void ReadMatrix(VectorReader& r, VectorMatrix* m) {
  m->a = r.F32();
  m->b = r.F32();
  m->tx = r.F32();
  m->c = r.F32();
  m->d = r.F32();
  m->ty = r.F32();
  for (int i = 0; i < 3; ++i) r.U32();
}

// The count must already be checked against the remaining bytes, as ReadMesh does; that also keeps
// count * 2 within an int32_t.
float* ReadPoints(VectorReader& r, int32_t count) {
  float* p = NewArray<float>(static_cast<uint64_t>(count) * 2);
  for (int32_t i = 0; i < count * 2; ++i) p[i] = r.F32();
  return p;
}

// count groups of `per` indices, each below `limit`.
int32_t* ReadIndices(VectorReader& r, int32_t count, int32_t per, int32_t limit) {
  int32_t* p = NewArray<int32_t>(static_cast<uint64_t>(count) * static_cast<uint64_t>(per));
  for (int32_t i = 0; i < count * per; ++i) {
    p[i] = r.I32();
    // A bad index is still stored, but the reader is now failed, so the load is rejected before
    // anyone uses the array. With a limit of 0, no index passes.
    if (p[i] < 0 || p[i] >= limit) r.Fail();
  }
  return p;
}

// Kind 1 becomes a 64 x 64 disc centred on pixel (31, 31); any other kind becomes a 256 x 1 strip
// where pixel i holds the colour at ratio i.
int32_t GradientTexture(const VectorGradient& g) {
  if (g.kind == 1) {
    uint32_t* px = NewArray<uint32_t>(64 * 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // Distance 31 maps to ratio 255: the centre gives 0 and pixel (62, 31) gives 255. The
        // corner (63, 63) gives about 372, which Vector_GradientColour clamps to 255, so the
        // corners take the outermost colour.
        const float d = std::sqrt(static_cast<float>((x - 31) * (x - 31) + (y - 31) * (y - 31))) / 31.0f * 255.0f;
        px[y * 64 + x] = Vector_GradientColour(&g, static_cast<int32_t>(d));
      }
    const int id = GR_Texture_Create_From_Buffer(64, 64, reinterpret_cast<const uint8_t*>(px), 64 * 64 * 4);
    MemoryManager::Free(px);
    return id;
  }
  uint32_t px[256];
  for (int i = 0; i < 256; ++i) px[i] = Vector_GradientColour(&g, i);
  return GR_Texture_Create_From_Buffer(256, 1, reinterpret_cast<const uint8_t*>(px), sizeof(px));
}

bool ReadFillStyle(VectorReader& r, VectorFillStyle* fill, const VectorData* data, int32_t itemIndex) {
  fill->type = r.I32();
  // Both indices get -1 before anything else is read, since 0 would name a real item or texture if
  // reading stopped early.
  fill->bitmapIndex = -1;
  fill->gradient.textureId = -1;
  switch (fill->type) {
    case VECTOR_FILL_SOLID:
      fill->colour = r.U32();
      break;
    case VECTOR_FILL_GRADIENT: {
      VectorGradient& g = fill->gradient;
      g.kind = r.I32();
      ReadMatrix(r, &g.matrix);
      g.entryCount = r.Count(2);
      g.pEntries = NewArray<VectorGradientEntry>(static_cast<uint64_t>(g.entryCount));
      for (int32_t i = 0; i < g.entryCount; ++i) {
        // Ratios are clamped but not checked for rising order; Vector_GradientColour copes with
        // either.
        g.pEntries[i].ratio = std::clamp(r.I32(), 0, 255);
        g.pEntries[i].colour = r.U32();
      }
      // Checked before the texture is made, so a cut-off gradient never creates one.
      if (!r.Ok()) return false;
      CSprite::MakeGradientTexture(&g);
      break;
    }
    case VECTOR_FILL_BITMAP: {
      fill->bitmapKind = r.I32();
      const int32_t id = r.I32();
      ReadMatrix(r, &fill->bitmapMatrix);
      // The first item before the shape with that id.
      for (int32_t i = 0; i < itemIndex; ++i)
        if (data->pItems[i].id == id) {
          // Only items already read are searched, so a bitmap must come before the shapes that use
          // it. An id that is not found leaves -1 and does not fail the load.
          fill->bitmapIndex = i;
          break;
        }
      break;
    }
    // Any other type takes just its own word; no further data is read for it.
    default:
      break;
  }
  return r.Ok();
}

// The fixed part is eight words: one skipped, two style indices and five counts. Version 5 adds
// two fill fringe counts and version 6 two line fringe counts; in older data these stay 0 and
// their arrays null.
bool ReadMesh(VectorReader& r, VectorMesh* m, int32_t version) {
  r.U32();
  m->fillStyle = r.I32();
  m->lineStyle = r.I32();
  const int32_t fillVertices = r.I32(), edgePairs = r.I32(), fillTriangles = r.I32(), lineVertices = r.I32(),
                lineTriangles = r.I32();
  int32_t fillFringeEdges = 0, fillFringeVectors = 0, lineFringeEdges = 0, lineFringeVectors = 0;
  if (version >= 5) {
    fillFringeEdges = r.I32();
    fillFringeVectors = r.I32();
  }
  if (version >= 6) {
    lineFringeEdges = r.I32();
    lineFringeVectors = r.I32();
  }
  if (!r.Ok()) return false;
  // Every count against the bytes that remain, all together.
  const int32_t counts[] = {fillVertices, edgePairs, fillTriangles, lineVertices, lineTriangles,
                            fillFringeEdges, fillFringeVectors, lineFringeEdges, lineFringeVectors};
  const uint32_t words[] = {2, 2, 3, 2, 3, 2, 2, 2, 2};
  // Summed in 64 bits so that large counts cannot wrap. Three fill vertices and one triangle, for
  // example, need 3 * 2 * 4 + 1 * 3 * 4 = 36 bytes. Passing this check is what allows the
  // allocations below.
  uint64_t total = 0;
  for (int i = 0; i < 9; ++i) {
    if (counts[i] < 0) return false;
    total += static_cast<uint64_t>(counts[i]) * words[i] * 4;
  }
  if (total > r.Remaining()) return false;
  m->fillVertexCount = fillVertices;
  m->pFillVertices = ReadPoints(r, fillVertices);
  // The edge pairs are not kept, but they must be read past to reach the triangles.
  for (int32_t i = 0; i < edgePairs * 2; ++i) r.U32();
  m->fillTriangleCount = fillTriangles;
  m->pFillTriangles = ReadIndices(r, fillTriangles, 3, fillVertices);
  m->lineVertexCount = lineVertices;
  m->pLineVertices = ReadPoints(r, lineVertices);
  m->lineTriangleCount = lineTriangles;
  m->pLineTriangles = ReadIndices(r, lineTriangles, 3, lineVertices);
  // A fringe edge pushes its vertices along their own fringe vectors.
  m->fillFringeEdgeCount = fillFringeEdges;
  // One index selects both a vertex and a fringe vector, so the smaller count is the limit: with
  // 10 vertices and 6 vectors, index 6 fails.
  m->pFillFringeEdges = ReadIndices(r, fillFringeEdges, 2, std::min(fillVertices, fillFringeVectors));
  m->fillFringeVectorCount = fillFringeVectors;
  m->pFillFringeVectors = ReadPoints(r, fillFringeVectors);
  m->lineFringeEdgeCount = lineFringeEdges;
  m->pLineFringeEdges = ReadIndices(r, lineFringeEdges, 2, std::min(lineVertices, lineFringeVectors));
  m->lineFringeVectorCount = lineFringeVectors;
  m->pLineFringeVectors = ReadPoints(r, lineFringeVectors);
  return r.Ok();
}

bool ReadShape(VectorReader& r, VectorItem* item, const VectorData* data, int32_t itemIndex, int32_t version) {
  for (int i = 0; i < 4; ++i) r.U32();
  // Each group starts with three counts, so three words is the least it can take.
  item->groupCount = r.Count(3);
  item->pGroups = NewArray<VectorStyleGroup>(static_cast<uint64_t>(item->groupCount));
  for (int32_t g = 0; g < item->groupCount && r.Ok(); ++g) {
    VectorStyleGroup& group = item->pGroups[g];
    const int32_t fills = r.I32(), lines = r.I32(), meshes = r.I32();
    // A fill style takes at least one word, a line one, a mesh eight.
    if (fills < 0 || lines < 0 || meshes < 0 ||
        static_cast<uint64_t>(fills) * 4 + static_cast<uint64_t>(lines) * 4 + static_cast<uint64_t>(meshes) * 32 >
            r.Remaining())
      return false;
    // Count and array are stored in the group before its styles are read, so after an early return
    // Vector_Free still finds everything allocated so far.
    group.fillCount = fills;
    group.pFills = NewArray<VectorFillStyle>(static_cast<uint64_t>(fills));
    for (int32_t i = 0; i < fills; ++i)
      if (!ReadFillStyle(r, &group.pFills[i], data, itemIndex)) return false;
    group.lineCount = lines;
    group.pLineColours = NewArray<uint32_t>(static_cast<uint64_t>(lines));
    for (int32_t i = 0; i < lines; ++i) group.pLineColours[i] = r.U32();
    group.meshCount = meshes;
    group.pMeshes = NewArray<VectorMesh>(static_cast<uint64_t>(meshes));
    for (int32_t i = 0; i < meshes; ++i) {
      if (!ReadMesh(r, &group.pMeshes[i], version)) return false;
      const VectorMesh& m = group.pMeshes[i];
      // Only the upper end is tested, because a negative index means no style. In a group without
      // fills, a mesh must therefore have a negative fillStyle.
      if (m.fillStyle >= fills || m.lineStyle >= lines) return false;
    }
  }
  return r.Ok();
}

bool ReadBitmap(VectorReader& r, VectorItem* item, const uint8_t* tables, uint32_t tablesLength) {
  const int32_t format = r.I32();
  const int32_t width = r.I32(), height = r.I32();
  // A braced list is evaluated left to right, so the three lengths are read in file order.
  const uint32_t lengths[3] = {r.U32(), r.U32(), r.U32()};
  if (!r.Ok()) return false;
  const uint64_t total = static_cast<uint64_t>(lengths[0]) + lengths[1] + lengths[2];
  if (total > r.Remaining()) return false;
  const uint8_t* blocks[3];
  for (int i = 0; i < 3; ++i) blocks[i] = r.Bytes(lengths[i]);
  r.Align4();
  if (!r.Ok()) return false;
  // The result is not checked: a bitmap that cannot be decoded keeps texture id -1 and the rest of
  // the sprite still loads. Only a record that does not fit the data fails the load.
  CSprite::MakeVectorBitmapTexture(item, format, width, height, blocks, lengths, tables, tablesLength);
  return true;
}

// The frames and their placed objects; every object's item must exist.
bool ReadFrames(VectorReader& r, VectorData* data, int32_t frames) {
  // The caller has already checked the frame count against five words per frame, the object count
  // and four bounds.
  data->frameCount = frames;
  data->pFrames = NewArray<VectorFrame>(static_cast<uint64_t>(frames));
  for (int32_t f = 0; f < frames; ++f) {
    VectorFrame& frame = data->pFrames[f];
    const int32_t objects = r.I32();
    for (float& b : frame.bounds) b = r.F32() * kVectorUnit;
    // An object is 25 words: four fields, four multipliers, four addends, four bounds and a
    // nine-word matrix. Ten objects therefore need 1000 bytes.
    if (!r.Ok() || objects < 0 || static_cast<uint64_t>(objects) * 25 * 4 > r.Remaining()) return false;
    frame.objectCount = objects;
    frame.pObjects = NewArray<VectorObject>(static_cast<uint64_t>(objects));
    for (int32_t i = 0; i < objects; ++i) {
      VectorObject& o = frame.pObjects[i];
      o.drawn = r.I32();
      o.item = r.I32();
      o.depth = r.I32();
      o.clipDepth = r.I32();
      for (int32_t& m : o.multiply) m = r.I32();
      for (int32_t& a : o.add) a = r.I32();
      for (float& b : o.bounds) b = r.F32() * kVectorUnit;
      ReadMatrix(r, &o.matrix);
      if (o.item < 0 || o.item >= data->itemCount) return false;
    }
  }
  return r.Ok();
}

}  // namespace

int32_t Vector_Truncate(float v) {
  // Written as a negated range test so that NaN, which fails both comparisons, also gives 0. The
  // limit is the largest float below 2^31, so the cast cannot overflow. 12.9 gives 12 and -12.9
  // gives -12.
  if (!(v > -2147483520.0f && v < 2147483520.0f)) return 0;
  return static_cast<int32_t>(v);
}

uint32_t Vector_GradientColour(const VectorGradient* g, int32_t ratio) {
  if (g == nullptr || g->entryCount < 1) return 0;
  const int32_t r = std::clamp(ratio, 0, 255);
  const VectorGradientEntry* e = g->pEntries;
  if (r < e[0].ratio) return e[0].colour;
  for (int32_t k = 1; k < g->entryCount; ++k) {
    // The first entry at or above r ends the search. The one before it is then at or below r, even
    // when the ratios are not in order, so the blend factor stays within 0 .. 256.
    if (e[k].ratio < r) continue;
    // Here r equals both ratios; the earlier entry wins and a division by zero is avoided.
    if (e[k].ratio == e[k - 1].ratio) return e[k - 1].colour;
    // For ratios 0 and 255 and r = 128, f is 32768 / 255 = 128. A channel going from 0 to 255 then
    // becomes 128 * 255 / 256 = 127. At r = 255, f is 256 and the channel is exactly 255.
    const int32_t f = ((r - e[k - 1].ratio) * 256) / (e[k].ratio - e[k - 1].ratio);
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
      const int32_t a = static_cast<int32_t>((e[k - 1].colour >> s) & 0xFF), b = static_cast<int32_t>((e[k].colour >> s) & 0xFF);
      out |= static_cast<uint32_t>((a * (256 - f)) / 256 + (f * b) / 256) << s;
    }
    return out;
  }
  // Reached when r lies above the last entry, or when there is only one entry.
  return e[g->entryCount - 1].colour;
}

void CSprite::MakeGradientTexture(VectorGradient* gradient) {
  gradient->textureId = GradientTexture(*gradient);
  gradient->pTexture = GR_Texture_Get(gradient->textureId);
}

// Each format only fills pixels, w and h; the shared end makes the texture and frees the block. A
// case that breaks off early leaves pixels null and the item without a texture. The given width
// and height count only for the uncompressed formats, 5 to 9; the others take their size from the
// decoder.
void CSprite::MakeVectorBitmapTexture(VectorItem* item, int32_t format, int32_t width, int32_t height,
                                      const uint8_t* const blocks[3], const uint32_t lengths[3], const uint8_t* tables,
                                      uint32_t tablesLength) {
  item->textureId = -1;
  item->pTexture = nullptr;
  uint8_t* pixels = nullptr;  // memory-manager block of w x h x 4 bytes
  int32_t w = 0, h = 0;
  switch (format) {
    case 0:
    case 1:
    case 2: {
      // Format 0 shares the tables: the two become one JPEG stream.
      uint8_t* joined = nullptr;
      const uint8_t* jpeg = blocks[0];
      uint32_t jpegLength = lengths[0];
      // The tables must come before the image data: 500 table bytes and a 2000-byte block make one
      // stream of 2500. Without tables the block is decoded as it stands.
      if (format == 0 && tablesLength > 0) {
        jpegLength = tablesLength + lengths[0];
        joined = NewArray<uint8_t>(jpegLength);
        std::memcpy(joined, tables, tablesLength);
        if (lengths[0] > 0) std::memcpy(joined + tablesLength, blocks[0], lengths[0]);
        jpeg = joined;
      }
      pixels = jpegLength > 0 ? JPEG_Main_Decode_JPEG(jpeg, jpegLength, &w, &h) : nullptr;
      MemoryManager::Free(joined);
      // Format 2 carries its alpha in the second block, compressed, one byte per pixel. The stream
      // built here begins with the packed length as a 32-bit word and is rewound before unpacking.
      if (pixels != nullptr && format == 2 && lengths[1] > 0) {
        MemoryStream source(4 + static_cast<int64_t>(lengths[1]));
        source.WriteInteger(static_cast<int32_t>(lengths[1]));
        source.Write(blocks[1], lengths[1]);
        source.SetPosition(0);
        MemoryStream* alpha = ZDecompressStream(&source);
        if (alpha != nullptr) {
          // The smaller size bounds the copy: a short alpha plane leaves the remaining pixels with
          // the alpha they had, and surplus bytes are ignored.
          const int64_t n = std::min<int64_t>(alpha->GetSize(), static_cast<int64_t>(w) * h);
          for (int64_t i = 0; i < n; ++i) pixels[i * 4 + 3] = alpha->GetData()[i];
          MemoryStream_Delete(alpha);
        }
      }
      break;
    }
    case 3: {
      const uint8_t* png = lengths[0] > 0 ? JPEG_Main_Decode_PNG(blocks[0], lengths[0], &w, &h) : nullptr;
      if (png != nullptr && w > 0 && h > 0) {
        // The pixels are copied because the decoder's buffer is released by JPEG_Main_Free_PNG,
        // while the shared end frees a memory-manager block.
        pixels = NewArray<uint8_t>(static_cast<uint64_t>(w) * h * 4);
        std::memcpy(pixels, png, static_cast<size_t>(w) * h * 4);
      }
      JPEG_Main_Free_PNG();
      break;
    }
    case 4:
      pixels = lengths[0] > 0 ? JPEG_Main_Decode_GIF(blocks[0], lengths[0], &w, &h) : nullptr;
      break;
    case 5:
    case 8: {
      if (width < 1 || height < 1 || width > kImageMaxSide || height > kImageMaxSide) break;
      // Index rows are padded to four bytes: a width of 5 has a stride of 8, so 3 rows need 24
      // bytes in the first block.
      const uint64_t stride = (static_cast<uint64_t>(width) + 3) & ~3ull;
      if (stride * height > lengths[0]) break;
      w = width;
      h = height;
      const uint32_t paletteCount = lengths[2] / 4;
      pixels = NewArray<uint8_t>(static_cast<uint64_t>(w) * h * 4);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const uint8_t index = blocks[0][y * stride + x];
          // An index beyond the palette leaves its pixel at 0, transparent black, from the zeroed
          // allocation.
          if (index < paletteCount) std::memcpy(pixels + (static_cast<size_t>(y) * w + x) * 4, blocks[2] + index * 4, 4);
        }
      break;
    }
    case 6:
    case 7:
    case 9:
      if (width < 1 || height < 1 || width > kImageMaxSide || height > kImageMaxSide) break;
      if (static_cast<uint64_t>(width) * height * 4 > lengths[0]) break;
      w = width;
      h = height;
      pixels = NewArray<uint8_t>(static_cast<uint64_t>(w) * h * 4);
      std::memcpy(pixels, blocks[0], static_cast<size_t>(w) * h * 4);
      break;
    default:
      break;
  }
  if (pixels == nullptr) return;
  // Width and height stored in the item are those of the decoded image, not of the record.
  if (w > 0 && h > 0) {
    item->textureId = GR_Texture_Create_From_Buffer(w, h, pixels, static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4);
    item->pTexture = GR_Texture_Get(item->textureId);
    item->width = w;
    item->height = h;
  }
  MemoryManager::Free(pixels);
}

// Returns the whole tree or null. The mask runs come back as an array of pointers into bytes, cast
// to a byte pointer, plus an array of lengths. The caller frees both arrays and must use them
// while bytes is still alive.
static VectorData* Vector_Read(const uint8_t* bytes, uint32_t size, const uint8_t** maskRuns, int32_t** maskLengths,
                        int32_t* maskCount, int32_t* maskWidth, int32_t* maskHeight) {
  *maskRuns = nullptr;
  *maskLengths = nullptr;
  *maskCount = 0;
  if (bytes == nullptr || size == 0) return nullptr;
  VectorReader r(bytes, size);
  const uint32_t header = r.U32();
  uint32_t tablesLength = header;
  int32_t version = 4;
  // The top bit says that a version word follows: 0x80000010 means 16 bytes of tables and a
  // version in the next word. Without it the version is 4, which has no fringe counts.
  if (header & 0x80000000u) {
    tablesLength = header & 0x7FFFFFFFu;
    version = r.I32();
  }
  const uint8_t* tables = r.Bytes(tablesLength);
  r.Align4();
  auto* data = NewArray<VectorData>(1);
  data->itemCount = r.Count(2);
  data->pItems = NewArray<VectorItem>(static_cast<uint64_t>(data->itemCount));
  bool ok = r.Ok();
  for (int32_t i = 0; i < data->itemCount && ok; ++i) {
    VectorItem& item = data->pItems[i];
    item.textureId = -1;
    item.type = r.I32();
    item.id = r.I32();
    if (item.type == VECTOR_ITEM_SHAPE) {
      // Passing i limits the bitmap search to the items before this shape.
      ok = ReadShape(r, &item, data, i, version);
    } else if (item.type == VECTOR_ITEM_BITMAP) {
      ok = ReadBitmap(r, &item, tables, tablesLength);
    } else {
      // Unknown types become empty items rather than failures, and only their two words are
      // consumed.
      item.type = VECTOR_ITEM_EMPTY;
    }
    ok = ok && r.Ok();
  }
  if (ok) {
    r.U32();
    ok = r.Ok();
  }
  if (ok) {
    // The frame count and bounds come before the frames; bounds are kept
    // in pixels, the data gives them in twentieths of a pixel.
    const int32_t frames = r.I32();
    for (float& b : data->bounds) b = r.F32() * kVectorUnit;
    const int32_t masks = r.I32();
    *maskWidth = r.I32();
    *maskHeight = r.I32();
    ok = r.Ok() && frames >= 0 && masks >= 0 && static_cast<uint64_t>(frames) * 5 * 4 <= r.Remaining() &&
         static_cast<uint64_t>(masks) * 4 <= r.Remaining();
    // At 1024 x 1024 the limit allows 256 masks. The run data can be much smaller than the masks,
    // so the byte checks alone would not bound this.
    if (ok && masks > 0)
      ok = *maskWidth > 0 && *maskHeight > 0 && *maskWidth <= kImageMaxSide && *maskHeight <= kImageMaxSide &&
           static_cast<uint64_t>(*maskWidth) * static_cast<uint64_t>(*maskHeight) * static_cast<uint64_t>(masks) <=
               kMaxMaskBytes;
    ok = ok && ReadFrames(r, data, frames);
    if (ok && masks > 0) {
      const uint8_t** runs = NewArray<const uint8_t*>(static_cast<uint64_t>(masks));
      int32_t* lengths = NewArray<int32_t>(static_cast<uint64_t>(masks));
      for (int32_t m = 0; m < masks && ok; ++m) {
        const int32_t n = r.I32();
        if (n < 0) ok = false;
        // A negative length has already cleared ok; the clamp keeps it from becoming a huge
        // unsigned count.
        runs[m] = r.Bytes(static_cast<uint32_t>(std::max(n, 0)));
        lengths[m] = n;
        r.Align4();
        ok = ok && r.Ok();
      }
      *maskRuns = reinterpret_cast<const uint8_t*>(runs);
      *maskLengths = lengths;
      *maskCount = masks;
    }
  }
  if (!ok) {
    // Everything is released here, the mask arrays included, so on null the caller has nothing to
    // free.
    Vector_Free(data);
    MemoryManager::Free(const_cast<uint8_t*>(*maskRuns));
    MemoryManager::Free(*maskLengths);
    *maskRuns = nullptr;
    *maskLengths = nullptr;
    *maskCount = 0;
    return nullptr;
  }
  return data;
}

int CSprite::LoadVector(const uint8_t* bytes, uint32_t size, int32_t xOrigin, int32_t yOrigin, bool fromGameFile) {
  const uint8_t* runBlock = nullptr;
  int32_t* runLengths = nullptr;
  int32_t masks = 0, maskWidth = 0, maskHeight = 0;
  VectorData* data = Vector_Read(bytes, size, &runBlock, &runLengths, &masks, &maskWidth, &maskHeight);
  if (data == nullptr) return 0;
  // The old data goes only after the new data has been read completely, which is why a failed load
  // leaves the sprite unchanged.
  FreeVector();
  m_pVector = data;
  data->fromGameFile = fromGameFile ? 1 : 0;
  m_numFrames = data->frameCount;
  if (masks > 0) {
    m_width = maskWidth;
    m_height = maskHeight;
    if (!fromGameFile) m_precise = 1;
    // The call passes no size, so the width and height are set before it. It must also come before
    // the two arrays are freed.
    CreateMaskFromRuns(reinterpret_cast<const uint8_t* const*>(runBlock), runLengths, masks);
  } else {
    // Without masks the size is the right and bottom bound, measured from 0.
    m_width = Vector_Truncate(data->bounds[1]);
    m_height = Vector_Truncate(data->bounds[3]);
    if (!fromGameFile) m_precise = 0;
  }
  MemoryManager::Free(const_cast<uint8_t*>(runBlock));
  MemoryManager::Free(runLengths);
  // A sprite from the game file that is not precise keeps the box and origin it already has, and
  // the origin arguments are ignored.
  if (!fromGameFile || m_precise) {
    if (!fromGameFile) {
      m_bboxMode = 0;
      m_preload = 1;
    }
    m_bboxLeft = Vector_Truncate(data->bounds[0]);
    m_bboxRight = Vector_Truncate(data->bounds[1]);
    m_bboxTop = Vector_Truncate(data->bounds[2]);
    m_bboxBottom = Vector_Truncate(data->bounds[3]);
    m_xOrigin = xOrigin;
    m_yOrigin = yOrigin;
  }
  m_transparent = 1;
  // The radius reaches the farthest corner of the box from the origin.
  double radius = 0.0;
  // Differences are taken in double, so far-apart coordinates cannot overflow. A box of 0 .. 30 by
  // 0 .. 40 with its origin at (0, 0) gives a radius of 50.
  for (const int32_t x : {m_bboxLeft, m_bboxRight})
    for (const int32_t y : {m_bboxTop, m_bboxBottom}) {
      const double dx = static_cast<double>(x) - m_xOrigin, dy = static_cast<double>(y) - m_yOrigin;
      radius = std::max(radius, std::sqrt(dx * dx + dy * dy));
    }
  // The cap keeps the conversion within the range of int32_t.
  m_radius = static_cast<int32_t>(std::min(radius, 2147483520.0));
  return 1;
}

int CSprite::LoadVectorFile(const char* name, int32_t xOrigin, int32_t yOrigin) {
  if (name == nullptr) return 0;
  int size = 0;
  uint8_t* bytes = LoadSave_SaveLoadFile(name, &size);
  if (bytes == nullptr) bytes = LoadSave_BundleLoadFile(name, &size);
  if (bytes == nullptr) return 0;
  // A negative size becomes 0, which Vector_Read rejects.
  const int result = LoadVector(bytes, static_cast<uint32_t>(std::max(size, 0)), xOrigin, yOrigin, false);
  MemoryManager::Free(bytes);
  // LoadVector does not set the kind itself, so it changes here, and only on success.
  if (result == 1) m_kind = kSpriteKindVector;
  return result;
}

void CSprite::FreeVector() {
  Vector_Free(m_pVector);
  m_pVector = nullptr;
}

// Frees from the leaves up, since each array holds the pointers to the blocks below it. It accepts
// null, which lets FreeVector run on a sprite without vector data.
void Vector_Free(VectorData* data) {
  if (data == nullptr) return;
  for (int32_t i = 0; i < data->itemCount; ++i) {
    VectorItem& item = data->pItems[i];
    if (item.textureId >= 0) GR_Texture_Free(item.textureId);
    for (int32_t g = 0; g < item.groupCount; ++g) {
      VectorStyleGroup& group = item.pGroups[g];
      for (int32_t f = 0; f < group.fillCount; ++f) {
        VectorGradient& gradient = group.pFills[f].gradient;
        // The type test matters after an early stop: styles never read are all zero, and their
        // texture id of 0 would otherwise look like a real one.
        if (group.pFills[f].type == VECTOR_FILL_GRADIENT && gradient.textureId >= 0) GR_Texture_Free(gradient.textureId);
        MemoryManager::Free(gradient.pEntries);
      }
      MemoryManager::Free(group.pFills);
      MemoryManager::Free(group.pLineColours);
      for (int32_t m = 0; m < group.meshCount; ++m) {
        VectorMesh& mesh = group.pMeshes[m];
        for (void* p : {static_cast<void*>(mesh.pFillVertices), static_cast<void*>(mesh.pFillTriangles),
                        static_cast<void*>(mesh.pLineVertices), static_cast<void*>(mesh.pLineTriangles),
                        static_cast<void*>(mesh.pFillFringeEdges), static_cast<void*>(mesh.pFillFringeVectors),
                        static_cast<void*>(mesh.pLineFringeEdges), static_cast<void*>(mesh.pLineFringeVectors)})
          MemoryManager::Free(p);
      }
      MemoryManager::Free(group.pMeshes);
    }
    MemoryManager::Free(item.pGroups);
  }
  MemoryManager::Free(data->pItems);
  for (int32_t f = 0; f < data->frameCount; ++f) MemoryManager::Free(data->pFrames[f].pObjects);
  MemoryManager::Free(data->pFrames);
  MemoryManager::Free(data);
}
