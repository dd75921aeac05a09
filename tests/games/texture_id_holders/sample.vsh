#version 300 es
// Kind 1: the five matrices arrive transposed, so a column-major block reads
// them as the engine wrote them.
layout(std140, binding = 0) uniform VertexMatrices {
    mat4 tq_Matrices[5];
};
in vec3 POSITION0;
in vec4 COLOR0;
void main() {
    gl_Position = vec4(POSITION0, 1.0) * tq_Matrices[4];
}
