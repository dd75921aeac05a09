// Until vertex buffers are built there are no builtins to register or rebind.
#include "Files/Buffer/Buffer_Vertex.h"

void Vertex_Register_Builtins() {}
void Vertex_Register_Fast(bool) {}
