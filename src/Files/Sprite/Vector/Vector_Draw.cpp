// Drawing one frame of a vector sprite: every placed object's meshes are
// transformed by the object's matrix and the sprite's placement and written
// to the batcher as triangle lists, with the object's colour transform.
// Clipping layers write the stencil buffer (incremented while a layer is on
// the stack, decremented when it leaves); the objects they clip draw where
// the stencil equals the number of layers. With anti-aliasing on, fringes
// fade the shapes' edges out to alpha 0.
#include <algorithm>
#include <cmath>

#include "Files/Base/Matrix.h"
#include "Files/Base/RealToInt.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/RenderState.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector/Vector_Data.h"

namespace {

// Walks the objects of one frame in list order and turns their meshes into vertices, either once
// at a placement or repeated over an area. DrawVector builds the placement matrix and keeps the
// stack of clipping layers, DrawVectorObject picks a colour and texture per mesh, and DrawPass
// copies the result to the batcher. Points travel through g_Scratch, which the next mesh
// overwrites, so a mesh must be written out before another is transformed. Sampler and render
// states change on the way, and DrawVector saves them before the first object and puts them back
// after the last layer is popped.
constexpr int32_t kScratchPoints = 65536;
// Requests stay within the batcher's limit, in whole triangles.
constexpr int32_t kTrianglesPerRequest = kMaxBatchVertices / 3;

// The transformed points of one mesh: fill, fill fringe, line, line fringe.
float g_Scratch[4][kScratchPoints * 2];

// The values are Direct3D 9's comparison and stencil operation numbers. CMP_ALWAYS and OP_DECR can
// both be 8 because they go to different render states.
enum : int32_t { CMP_EQUAL = 3, CMP_ALWAYS = 8, OP_KEEP = 1, OP_INCR = 7, OP_DECR = 8 };

// Laid over plain float[16] matrices by reinterpret_cast, so it must hold nothing but the 16
// floats.
struct Affine {
  float m[16];
  // Multiplies the row vector (x, y, 0, 1) by the matrix, which is why the translation sits in
  // m[12] and m[13]. The fourth column is not used, so there is no perspective here.
  void Apply(float x, float y, float* ox, float* oy) const {
    *ox = x * m[0] + y * m[4] + m[12];
    *oy = x * m[1] + y * m[5] + m[13];
  }
};

void Identity(float* m) {
  // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}
void Translation(float* m, float x, float y) {
  Identity(m);
  m[12] = x;
  m[13] = y;
}
void Scaling(float* m, float x, float y) {
  Identity(m);
  m[0] = x;
  m[5] = y;
}
// A data matrix (a, b, tx, c, d, ty) as a 4 x 4 one for row vectors.
void FromVector(float* m, const VectorMatrix& v) {
  Identity(m);
  // Placed so that Affine::Apply gives x' = a * x + c * y + tx and y' = b * x + d * y + ty.
  m[0] = v.a;
  m[1] = v.b;
  m[4] = v.c;
  m[5] = v.d;
  m[12] = v.tx;
  m[13] = v.ty;
}

// Needed because an addition can carry a channel out of its byte: 300 becomes 255 and -20 becomes
// 0, where a bare cast would wrap.
uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// addition + (multiplier x channel) / 256 per channel; with a style colour
// the channel is (style x draw) / 256 first.
uint32_t ColourTransform(const VectorObject& o, uint32_t draw, const uint32_t* style, bool fringe) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    int32_t ch = static_cast<int32_t>((draw >> (8 * c)) & 0xFF);
    // Dividing by 256 loses a little at full strength: 255 x 255 / 256 is 254. A multiplier of 256
    // in the step below then leaves the channel as it is.
    if (style != nullptr) ch = (static_cast<int32_t>((*style >> (8 * c)) & 0xFF) * ch) / 256;
    const int32_t add = (fringe && c == 0) ? 0 : o.add[c];
    out |= static_cast<uint32_t>(Clamp255(add + (o.multiply[c] * ch) / 256)) << (8 * c);
  }
  return out;
}

// Borrows its arrays from the mesh and from g_Scratch. Source, points and pushed share one index
// per point, and pointCount is the number actually transformed, which may be less than the mesh
// holds.
struct MeshPass {
  const float* source;  // untransformed points
  const float* points;  // transformed points
  int32_t pointCount;
  const int32_t* triangles;
  int32_t triangleCount;
  const int32_t* fringeEdges;
  int32_t fringeEdgeCount;
  const float* fringeVectors;
  float* pushed;  // scratch for the pushed points
};

// The texture of a textured fill and its coordinate transform; null for a
// plain colour.
struct FillTexture {
  // Also selects the vertex layout: null means VertexPC, anything else VertexTCP.
  CTexture* texture;
  // Applied to untransformed points, and read only when there is a texture.
  float uv[16];
};

void WriteVertex(uint8_t* at, bool textured, float x, float y, uint32_t colour, const FillTexture& tex, float sx,
                 float sy) {
  if (textured) {
    VertexTCP* v = reinterpret_cast<VertexTCP*>(at);
    // Computed from the point before the object's matrix, so the texture moves, turns and scales
    // with the shape.
    v->u = sx * tex.uv[0] + sy * tex.uv[4] + tex.uv[12];
    v->v = sx * tex.uv[1] + sy * tex.uv[5] + tex.uv[13];
    v->colour = colour;
    v->x = x;
    v->y = y;
    v->z = g_View.drawingDepth;
  } else {
    VertexPC* v = reinterpret_cast<VertexPC*>(at);
    v->x = x;
    v->y = y;
    v->z = g_View.drawingDepth;
    v->colour = colour;
  }
}

// Writes the triangles of a pass (and its fringe) in requests of at most
// kTrianglesPerRequest triangles; the triangles written.
int32_t DrawPass(const MeshPass& pass, uint32_t colour, uint32_t fringeColour, const FillTexture& tex, bool fringes) {
  const bool textured = tex.texture != nullptr;
  // Six 4-byte values for VertexTCP and four for VertexPC. These must match the structs
  // WriteVertex casts to, or the vertices overlap.
  const int32_t stride = textured ? 24 : 16;
  int32_t written = 0;
  for (int32_t first = 0; first < pass.triangleCount; first += kTrianglesPerRequest) {
    const int32_t n = std::min(kTrianglesPerRequest, pass.triangleCount - first);
    auto* out = static_cast<uint8_t*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, tex.texture, stride, n * 3));
    // A refused request ends the pass, and the count covers only the requests already filled.
    if (out == nullptr) return written;
    for (int32_t t = 0; t < n * 3; ++t) {
      int32_t i = pass.triangles[first * 3 + t];
      if (i >= pass.pointCount) i = 0;  // cut at the scratch size
      WriteVertex(out + t * stride, textured, pass.points[2 * i], pass.points[2 * i + 1], colour, tex,
                  pass.source[2 * i], pass.source[2 * i + 1]);
    }
    written += n;
  }
  if (!fringes || pass.fringeEdgeCount <= 0) return written;
  // An edge makes two triangles, so half as many edges fit in a request.
  for (int32_t first = 0; first < pass.fringeEdgeCount; first += kTrianglesPerRequest / 2) {
    const int32_t n = std::min(kTrianglesPerRequest / 2, pass.fringeEdgeCount - first);
    auto* out = static_cast<uint8_t*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, tex.texture, stride, n * 6));
    if (out == nullptr) return written;
    int32_t v = 0;
    for (int32_t e = 0; e < n; ++e) {
      const int32_t i = pass.fringeEdges[2 * (first + e)], j = pass.fringeEdges[2 * (first + e) + 1];
      // Edge ends past the transformed points fall back to the last one, keeping the reads inside
      // the scratch rows.
      const int32_t ci = std::min(i, pass.pointCount - 1), cj = std::min(j, pass.pointCount - 1);
      const float* p = pass.points;
      const float* q = pass.pushed;
      const float* s = pass.source;
      const float* fv = pass.fringeVectors;
      auto put = [&](const float* pts, int32_t k, uint32_t c, bool outer) {
        // An outer vertex's texture coordinates follow its pushed offset.
        const float sx = s[2 * k] + (outer ? fv[2 * k] : 0.0f), sy = s[2 * k + 1] + (outer ? fv[2 * k + 1] : 0.0f);
        WriteVertex(out + (v++) * stride, textured, pts[2 * k], pts[2 * k + 1], c, tex, sx, sy);
      };
      // The edge and its pushed copy form a quad, split into (i, j, pushed j) and (pushed j,
      // pushed i, i). Inner corners take the shape's own colour and outer ones the fringe colour,
      // so the blend runs across the quad's width.
      put(p, ci, colour, false);
      put(p, cj, colour, false);
      put(q, cj, fringeColour, true);
      put(q, cj, fringeColour, true);
      put(q, ci, fringeColour, true);
      put(p, ci, colour, false);
    }
    written += 2 * n;
  }
  return written;
}

// Transforms count points (at most the scratch size) into out; with push,
// each point first moves along its fringe vector times push.
int32_t TransformPoints(const float* in, int32_t count, const float* objectMatrix, float* out, const float* push,
                        float pushScale) {
  // Points beyond the scratch size are dropped. The returned count becomes pointCount, which
  // DrawPass uses to keep its indices in range.
  const int32_t n = std::min(count, kScratchPoints);
  const Affine* m = reinterpret_cast<const Affine*>(objectMatrix);
  for (int32_t i = 0; i < n; ++i) {
    float x = in[2 * i], y = in[2 * i + 1];
    // The push is added before the matrix, in the object's own space, so the fringe turns and
    // scales with the shape.
    if (push != nullptr) {
      x += push[2 * i] * pushScale;
      y += push[2 * i + 1] * pushScale;
    }
    m->Apply(x, y, &out[2 * i], &out[2 * i + 1]);
  }
  return n;
}

// The pixel length of a room-space vector at a point through the world,
// view and projection matrices.
float ScreenLength(float x, float y, float dx, float dy) {
  const float* m = g_Device.matrices[MATRIX_WORLD_VIEW_PROJECTION];
  auto project = [m](float px, float py, float* sx, float* sy) {
    // The perspective divide, with 1 standing in when w is 0 so that no infinity arises.
    const float w = px * m[3] + py * m[7] + m[15];
    const float iw = (w != 0.0f) ? 1.0f / w : 1.0f;
    *sx = (px * m[0] + py * m[4] + m[12]) * iw * 0.5f * static_cast<float>(g_Device.viewport.w);
    *sy = (px * m[1] + py * m[5] + m[13]) * iw * 0.5f * static_cast<float>(g_Device.viewport.h);
  };
  float ax, ay, bx, by;
  project(x, y, &ax, &ay);
  // Only the difference of the two projected ends counts, so the viewport's offset can be left
  // out. With a viewport 800 wide, ends 0.5 apart after the divide are 0.5 * 0.5 * 800 = 200
  // pixels apart.
  project(x + dx, y + dy, &bx, &by);
  return std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
}

}  // namespace

// Returns the number of triangles written, 0 for an object that is hidden, has no valid item or is
// not a shape. The full matrix applies the object's own matrix first and the sprite's placement
// second. Within a mesh the fill goes out before the line, so the line lies on top.
int32_t CSprite::DrawVectorObject(const VectorObject& o, const float* transform, const float* gradientTransform,
                                  uint32_t drawColour, uint32_t fringeColour, bool withFringes) {
  if (!o.drawn || m_pVector == nullptr || o.item < 0 || o.item >= m_pVector->itemCount) return 0;
  const VectorItem& item = m_pVector->pItems[o.item];
  if (item.type != VECTOR_ITEM_SHAPE) return 0;
  float objectMatrix[16], full[16];
  FromVector(objectMatrix, o.matrix);
  Matrix_Multiply(full, objectMatrix, transform);
  // The fringe width: the level over half the larger on-screen length of the
  // object's unit axes.
  float push = 0.0f;
  // Keeps the fringe about equally wide on screen at any scale. If the longer axis covers 4 pixels
  // per unit and the level is 1, half is 2 and push 0.5, so a fringe vector of length 1 along that
  // axis covers 2 pixels.
  if (withFringes) {
    const Affine* a = reinterpret_cast<const Affine*>(full);
    float ox, oy;
    a->Apply(0.0f, 0.0f, &ox, &oy);
    // Elements 0 and 1 are the image of the unit x axis, and 4 and 5 that of the unit y axis, both
    // measured from the object's transformed origin.
    const float lx = ScreenLength(ox, oy, full[0], full[1]), ly = ScreenLength(ox, oy, full[4], full[5]);
    const float half = std::max(lx, ly) * 0.5f;
    // An object scaled to nothing has length 0, and the test avoids dividing by it.
    push = half > 0.0f ? g_DrawState.swfAntiAliasLevel / half : 0.0f;
  }
  int32_t written = 0;
  for (int32_t g = 0; g < item.groupCount; ++g) {
    const VectorStyleGroup& group = item.pGroups[g];
    for (int32_t k = 0; k < group.meshCount; ++k) {
      const VectorMesh& mesh = group.pMeshes[k];
      // A negative or too large style index means the mesh has no fill, and its line is still
      // considered below.
      if (mesh.fillStyle >= 0 && mesh.fillStyle < group.fillCount && mesh.fillTriangleCount > 0) {
        const VectorFillStyle& fill = group.pFills[mesh.fillStyle];
        FillTexture tex{};
        Identity(tex.uv);
        bool drawable = true;
        uint32_t colour = 0;
        if (fill.type == VECTOR_FILL_SOLID) {
          colour = ColourTransform(o, drawColour, &fill.colour, false);
        } else if (fill.type == VECTOR_FILL_GRADIENT && fill.gradient.pTexture != nullptr &&
                   GR_Texture_Exists(fill.gradient.textureId)) {
          tex.texture = fill.gradient.pTexture;
          float g4[16];
          FromVector(g4, fill.gradient.matrix);
          Matrix_Multiply(tex.uv, g4, gradientTransform);
          // Set again for each textured fill, as an earlier bitmap fill may have left another
          // mode. DrawVector restores the caller's modes.
          GR_RenderState_Set_Sampler(0, SAMPLER_ADDRESS_U, 1);
          GR_RenderState_Set_Sampler(0, SAMPLER_ADDRESS_V, 1);
          // No style colour here: the texture supplies the colour and the vertex colour only tints
          // it.
          colour = ColourTransform(o, drawColour, nullptr, false);
        } else if (fill.type == VECTOR_FILL_BITMAP && fill.bitmapIndex >= 0 && fill.bitmapIndex < m_pVector->itemCount &&
                   m_pVector->pItems[fill.bitmapIndex].pTexture != nullptr &&
                   GR_Texture_Exists(m_pVector->pItems[fill.bitmapIndex].textureId)) {
          const VectorItem& bitmap = m_pVector->pItems[fill.bitmapIndex];
          const TextureEntry* entry = GR_Texture_Entry(bitmap.textureId);
          tex.texture = bitmap.pTexture;
          float b4[16], s[16];
          FromVector(b4, fill.bitmapMatrix);
          // Takes the bitmap matrix's result to texture coordinates by the scales of the bitmap's
          // texture entry.
          Scaling(s, entry->uScale, entry->vScale);
          Matrix_Multiply(tex.uv, b4, s);
          const int32_t mode = (fill.bitmapKind == 1 || fill.bitmapKind == 3) ? 1 : 0;
          GR_RenderState_Set_Sampler(0, SAMPLER_ADDRESS_U, mode);
          GR_RenderState_Set_Sampler(0, SAMPLER_ADDRESS_V, mode);
          colour = ColourTransform(o, drawColour, nullptr, false);
        } else {
          // An unknown fill type or a texture that no longer exists skips the fill alone.
          drawable = false;
        }
        if (drawable) {
          MeshPass pass{mesh.pFillVertices, g_Scratch[0], 0, mesh.pFillTriangles, mesh.fillTriangleCount,
                        withFringes ? mesh.pFillFringeEdges : nullptr, withFringes ? mesh.fillFringeEdgeCount : 0,
                        mesh.pFillFringeVectors, g_Scratch[1]};
          // The count was 0 in the initialiser and must be set before DrawPass, which bounds its
          // indices by it.
          pass.pointCount = TransformPoints(mesh.pFillVertices, mesh.fillVertexCount, full, g_Scratch[0], nullptr, 0);
          if (pass.fringeEdgeCount > 0)
            TransformPoints(mesh.pFillVertices, std::min(mesh.fillVertexCount, mesh.fillFringeVectorCount), full,
                            g_Scratch[1], mesh.pFillFringeVectors, push);
          const uint32_t fringe = fill.type == VECTOR_FILL_SOLID ? ColourTransform(o, fringeColour, &fill.colour, true)
                                                                 : ColourTransform(o, fringeColour, nullptr, true);
          written += DrawPass(pass, colour, fringe, tex, withFringes);
        }
      }
      // Lines are always plain colours, and use scratch rows 2 and 3 where fills use 0 and 1.
      if (mesh.lineStyle >= 0 && mesh.lineStyle < group.lineCount && mesh.lineTriangleCount > 0) {
        const uint32_t style = group.pLineColours[mesh.lineStyle];
        FillTexture none{};
        MeshPass pass{mesh.pLineVertices, g_Scratch[2], 0, mesh.pLineTriangles, mesh.lineTriangleCount,
                      withFringes ? mesh.pLineFringeEdges : nullptr, withFringes ? mesh.lineFringeEdgeCount : 0,
                      mesh.pLineFringeVectors, g_Scratch[3]};
        pass.pointCount = TransformPoints(mesh.pLineVertices, mesh.lineVertexCount, full, g_Scratch[2], nullptr, 0);
        if (pass.fringeEdgeCount > 0)
          TransformPoints(mesh.pLineVertices, std::min(mesh.lineVertexCount, mesh.lineFringeVectorCount), full,
                          g_Scratch[3], mesh.pLineFringeVectors, push);
        written += DrawPass(pass, ColourTransform(o, drawColour, &style, false),
                            ColourTransform(o, fringeColour, &style, true), none, withFringes);
      }
    }
  }
  return written;
}

// Objects are expected in ascending depth, since a layer is popped for good once an object beyond
// its clipDepth comes up. The early return below happens before any state is touched, so nothing
// needs restoring there.
void CSprite::DrawVector(int32_t frame, uint32_t colour, float xOrigin, float yOrigin, float x, float y, float xScale,
                         float yScale, float angle, float alpha) {
  const VectorData* data = m_pVector;
  if (data == nullptr || data->itemCount < 1 || data->frameCount < 1 || data->pFrames == nullptr) return;
  // The frame wraps both ways: with 10 frames, 12 gives 2, and -1 leaves a remainder of -1 that
  // becomes 9.
  int32_t f = frame % data->frameCount;
  if (f < 0) f += data->frameCount;
  const VectorFrame& vf = data->pFrames[f];

  const int32_t savedU = GR_RenderState_Get_Sampler(0, SAMPLER_ADDRESS_U);
  const int32_t savedV = GR_RenderState_Get_Sampler(0, SAMPLER_ADDRESS_V);
  const int32_t savedRef = GR_RenderState_Get(RS_STENCILREF), savedEnable = GR_RenderState_Get(RS_STENCILENABLE),
                savedFunc = GR_RenderState_Get(RS_STENCILFUNC), savedPass = GR_RenderState_Get(RS_STENCILPASS),
                savedMask = GR_RenderState_Get(RS_COLORWRITEENABLE), savedZWrite = GR_RenderState_Get(RS_ZWRITEENABLE);

  // Replaces the top byte of the given colour, clamped so that an alpha of 2.0 still gives 255.
  const uint32_t a = Clamp255(Real_QuantityToInt32(alpha * 255.0f));
  const uint32_t drawColour = (colour & 0xFFFFFF) | (a << 24);
  // Same colour channels with alpha 0, so that the fade changes opacity without shifting towards
  // black.
  const uint32_t fringeColour = colour & 0xFFFFFF;

  float t[16], s[16], r[16], p[16], transform[16];
  // The origin is in pixels and the points in vector units, so it is divided by kVectorUnit here
  // and multiplied back by the scaling. A point v ends at (v * kVectorUnit - xOrigin) * xScale,
  // which is then rotated about the origin and moved to x, y.
  Translation(t, -xOrigin / kVectorUnit, -yOrigin / kVectorUnit);
  Scaling(s, kVectorUnit * xScale, kVectorUnit * yScale);
  Matrix_RotationZ(r, angle);
  Translation(p, x, y);
  Matrix_Multiply(transform, t, s);
  // The result overwrites the left operand, so Matrix_Multiply must allow the two to be the same
  // array.
  Matrix_Multiply(transform, transform, r);
  Matrix_Multiply(transform, transform, p);
  float gradient[16], offset[16];
  // Maps gradient space from -16384..16384 to 0..1: -16384 / 32768 + 0.5 is 0 and 16384 / 32768 +
  // 0.5 is 1.
  Scaling(gradient, 1.0f / 32768.0f, 1.0f / 32768.0f);
  Translation(offset, 0.5f, 0.5f);
  Matrix_Multiply(gradient, gradient, offset);

  // The stack of active clipping layers.
  constexpr int kMaxLayers = 256;
  // Points into the frame's object array, as pop needs the same object again to undo its stencil.
  const VectorObject* layers[kMaxLayers];
  int depth = 0;
  // Reads depth when called, so depth must be updated first. With no layer left the stencil test
  // is switched off.
  auto afterStencilDraw = [&]() {
    GR_RenderState_Set(RS_STENCILREF, depth);
    GR_RenderState_Set(RS_STENCILFUNC, CMP_EQUAL);
    GR_RenderState_Set(RS_STENCILPASS, OP_KEEP);
    GR_RenderState_Set(RS_COLORWRITEENABLE, savedMask);
    GR_RenderState_Set(RS_ZWRITEENABLE, savedZWrite);
    GR_RenderState_Set(RS_STENCILENABLE, depth > 0 ? 1 : 0);
  };
  // Changes the stencil alone, with colour and depth writes off. The test always passes, so a
  // nested layer also counts outside its parent, but only pixels inside both reach 2 and match the
  // reference. Fringes stay off so that the mask ends at the shape's edge.
  auto stencilDraw = [&](const VectorObject& o, int32_t op) {
    GR_RenderState_Set(RS_STENCILENABLE, 1);
    GR_RenderState_Set(RS_STENCILFUNC, CMP_ALWAYS);
    GR_RenderState_Set(RS_STENCILPASS, op);
    GR_RenderState_Set(RS_COLORWRITEENABLE, 0);
    GR_RenderState_Set(RS_ZWRITEENABLE, 0);
    DrawVectorObject(o, transform, gradient, drawColour, fringeColour, false);
  };
  auto pop = [&]() {
    // Draws the layer again with the same matrix to take back exactly what its push added, and
    // only then lowers depth and resets the test.
    const VectorObject& layer = *layers[depth - 1];
    stencilDraw(layer, OP_DECR);
    --depth;
    afterStencilDraw();
  };
  for (int32_t i = 0; i < vf.objectCount; ++i) {
    // A layer with clipDepth 5 still clips an object at depth 5 and is popped by one at depth 6.
    // Popping stops at the first layer that stays.
    const VectorObject& o = vf.pObjects[i];
    while (depth > 0 && layers[depth - 1]->clipDepth < o.depth) pop();
    if (o.clipDepth > 0) {
      // With the stack full a further layer is ignored, and its objects are clipped only by the
      // layers already there.
      if (depth == kMaxLayers) continue;
      // The mask is written before depth rises, and the test is set afterwards so that it uses the
      // new count.
      stencilDraw(o, OP_INCR);
      layers[depth++] = &o;
      afterStencilDraw();
    } else {
      DrawVectorObject(o, transform, gradient, drawColour, fringeColour, g_DrawState.swfAntiAlias != 0);
    }
  }
  while (depth > 0) pop();

  // Comes after the remaining layers are popped, because each pop sets the stencil and write
  // states again.
  GR_RenderState_Set_Sampler(0, SAMPLER_ADDRESS_U, savedU);
  GR_RenderState_Set_Sampler(0, SAMPLER_ADDRESS_V, savedV);
  GR_RenderState_Set(RS_STENCILREF, savedRef);
  GR_RenderState_Set(RS_STENCILENABLE, savedEnable);
  GR_RenderState_Set(RS_STENCILFUNC, savedFunc);
  GR_RenderState_Set(RS_STENCILPASS, savedPass);
  GR_RenderState_Set(RS_COLORWRITEENABLE, savedMask);
  GR_RenderState_Set(RS_ZWRITEENABLE, savedZWrite);
}

void CSprite::DrawVectorTiled(int32_t frame, float x, float y, float xScale, float yScale, float areaLeft,
                              float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha) {
  if (xScale == 0.0f || yScale == 0.0f) return;
  const float w = std::fabs(xScale) * static_cast<float>(m_width), h = std::fabs(yScale) * static_cast<float>(m_height);
  // Written as negated comparisons so that NaN is rejected too.
  if (!(w > 0.0f) || !(h > 0.0f)) return;
  // The distance from x to the left edge of a copy, also when mirrored. With origin 10, width 100
  // and scale -1 it is -10 + 100 = 90, and the copy spans x - 90 to x + 10.
  const float ox = static_cast<float>(m_xOrigin) * xScale + (xScale < 0.0f ? w : 0.0f);
  const float oy = static_cast<float>(m_yOrigin) * yScale + (yScale < 0.0f ? h : 0.0f);
  // Only the part of the area in the current view (and a copy's size around
  // it) can be seen.
  const GR_IntRect& view = g_View.rect;
  const float areaRight = std::fmin(areaLeft + areaWidth, static_cast<float>(view.right) + w);
  const float areaBottom = std::fmin(areaTop + areaHeight, static_cast<float>(view.bottom) + h);
  areaLeft = std::fmax(areaLeft, static_cast<float>(view.left) - w);
  areaTop = std::fmax(areaTop, static_cast<float>(view.top) - h);
  if (!(areaRight > areaLeft) || !(areaBottom > areaTop)) return;
  // The first copy whose frame edge lies in (area - size, area].
  const float startX = x + std::floor((areaLeft - (x - ox)) / w) * w;
  // With the copy's top edge at y - oy = 30, a height of 40 and the area starting at 100, floor(70
  // / 40) is 1, so the first edge is at 70.
  const float startY = y + std::floor((areaTop - (y - oy)) / h) * h;
  // The extra copy covers a first one that starts almost a full size early. For an area of 100 and
  // copies of 40 starting at -39, three would end at 81, while four reach 121.
  const double columns = std::ceil((areaRight - areaLeft) / w) + 1.0, rows = std::ceil((areaBottom - areaTop) / h) + 1.0;
  // More copies along an axis than a tiling draws are not drawn.
  const double limit = static_cast<double>(GR_Tile_Limit());
  // Compared as doubles before the casts below, since a tiny scale can give counts too large for
  // int32_t.
  if (!(columns <= limit && rows <= limit)) return;
  for (int32_t j = 0; j < static_cast<int32_t>(rows); ++j)
    for (int32_t i = 0; i < static_cast<int32_t>(columns); ++i)
      DrawVector(frame, colour, static_cast<float>(m_xOrigin), static_cast<float>(m_yOrigin),
                 startX + static_cast<float>(i) * w, startY + static_cast<float>(j) * h, xScale, yScale, 0.0f, alpha);
}
