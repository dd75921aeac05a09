#version 300 es
precision highp float;
precision highp int;
// The colour shows the uniform that u_mode picks: integers over 255, or
// row 3 of a matrix (the translation of a world matrix).
layout(std140, binding = 0) uniform Table {
    int u_mode;
    ivec4 u_ints;
    ivec4 u_iarr[2];
    mat4 u_mat;
    mat4 u_mats[2];
};
out vec4 o_Colour;
vec4 row3(mat4 m) {
    return vec4(m[0][3], m[1][3], m[2][3], m[3][3]);
}
void main() {
    if (u_mode == 0) o_Colour = vec4(u_ints) / 255.0;
    else if (u_mode == 1) o_Colour = vec4(u_iarr[1]) / 255.0;
    else if (u_mode == 2) o_Colour = row3(u_mat);
    else if (u_mode == 3) o_Colour = row3(u_mats[0]);
    else o_Colour = row3(u_mats[1]);
}
