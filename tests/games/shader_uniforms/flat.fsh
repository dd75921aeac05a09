#version 300 es
precision highp float;
layout(std140, binding = 0) uniform PixelColour {
    vec4 u_colour;
};
layout(binding = 2) uniform sampler2D s_spare;
out vec4 o_Colour;
void main() {
    o_Colour = u_colour;
}
