// 3D primitive lists and solids: game code builds geometry vertex by vertex
// in one open list of 36-byte VertexPNCT vertices, or draws ready-made solids
// (block, wall, floor, ellipsoid, cone, cylinder). A full list continues
// itself (strips and fans carry the vertices they go on from), so a list of
// any length can be built. Lists go to the batcher, or to the active
// GraphicsRecorder while a model is being recorded.
//
// Colour words: a vertex taking the current drawing colour stores that word
// with bit 0 cleared; one given its own colour stores it with bit 0 set, so a
// recording can tell which vertices follow the drawing colour.
#pragma once

#include <cstdint>

struct VertexPNCT;
class GraphicsRecorder;

// The recorder the lists go to instead of the batch (set while a model is
// recorded), and whether a replayed command used the drawing colour.
extern GraphicsRecorder* g_pActiveRecorder;
extern bool g_D3DUsedDrawColour;

// The vertex limit of an open list of a kind: 999 for triangle lists, else
// 1000.
int32_t GR_D3D_Primitive_Limit(int32_t kind);
// texture: -1 none, a texture id, or the handle of a page entry (mapped
// coordinates).
void GR_D3D_Primitive_Begin(int32_t kind, int64_t texture);
void GR_D3D_Vertex(float x, float y, float z);
void GR_D3D_Vertex_Colour(float x, float y, float z, uint32_t colour, float alpha);
void GR_D3D_Vertex_Texture(float x, float y, float z, float u, float v);
void GR_D3D_Vertex_Texture_Colour(float x, float y, float z, float u, float v, uint32_t colour, float alpha);
void GR_D3D_Vertex_Normal(float x, float y, float z, float nx, float ny, float nz);
void GR_D3D_Vertex_Normal_Colour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float alpha);
void GR_D3D_Vertex_Normal_Texture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_D3D_Vertex_Normal_Texture_Colour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                         uint32_t colour, float alpha);
// Submits the open list; it remains until the next begin.
void GR_D3D_Primitive_End();
// The open list (tests).
int32_t GR_D3D_Primitive_Count();
const VertexPNCT* GR_D3D_Primitive_Vertices();

// The colour word of a vertex with its own colour: bit 0 set.
uint32_t GR_D3D_Own_Colour(uint32_t colour, float alpha);
// The colour word of a vertex taking the drawing colour: bit 0 cleared.
uint32_t GR_D3D_Draw_Colour();

void GR_D3D_Draw_Block(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat, float vrepeat);
void GR_D3D_Draw_Wall(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat, float vrepeat);
void GR_D3D_Draw_Floor(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat, float vrepeat);
void GR_D3D_Draw_Ellipsoid(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                           float vrepeat, int32_t steps);
void GR_D3D_Draw_Cone(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat, float vrepeat,
                      bool closed, int32_t steps);
void GR_D3D_Draw_Cylinder(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                          float vrepeat, bool closed, int32_t steps);
