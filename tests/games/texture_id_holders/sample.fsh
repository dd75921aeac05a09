#version 300 es
precision highp float;
layout(binding = 2) uniform sampler2D s_picture;
out vec4 o_Colour;
void main() {
    o_Colour = texture(s_picture, vec2(0.5, 0.5));
}
