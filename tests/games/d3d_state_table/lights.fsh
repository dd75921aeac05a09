#version 300 es
precision highp float;
precision highp int;
// Green when the light value that u_mode picks equals u_expect (within
// 0.0001 in each component), red otherwise.
layout(std140, binding = 0) uniform Lights {
    int u_mode;
    vec4 u_expect;
    vec4 tq_Lights_Direction[8];
    vec4 tq_Lights_PosRange[8];
    vec4 tq_Lights_Colour[8];
    vec4 tq_AmbientColour;
    int tq_LightingEnabled;
};
out vec4 o_Colour;
void main() {
    vec4 v;
    if (u_mode == 0) v = tq_Lights_PosRange[1];
    else if (u_mode == 1) v = tq_Lights_Colour[1];
    else if (u_mode == 2) v = tq_Lights_Direction[2];
    else if (u_mode == 3) v = tq_Lights_PosRange[2];
    else if (u_mode == 4) v = tq_Lights_Direction[1];
    else if (u_mode == 5) v = tq_AmbientColour;
    else v = vec4(float(tq_LightingEnabled), 0.0, 0.0, 0.0);
    bool same = all(lessThan(abs(v - u_expect), vec4(0.0001)));
    o_Colour = same ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0);
}
