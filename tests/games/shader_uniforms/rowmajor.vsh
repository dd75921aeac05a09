#version 300 es
// Any kind but 1: the matrices arrive as the engine wrote them, row by row.
layout(std140, row_major, binding = 0) uniform VertexMatrices {
    mat4 tq_Matrices[5];
};
in vec3 POSITION0;
void main() {
    gl_Position = vec4(POSITION0, 1.0) * tq_Matrices[4];
}
