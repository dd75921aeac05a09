// Vertex buffers: game code writes its own meshes in a vertex format and
// submits them.
#pragma once

// Registers the vertex-buffer builtins.
void Vertex_Register_Builtins();
// Binds the element builtins to their fast routines (release mode) or their
// checking ones.
void Vertex_Register_Fast(bool fast);
