// The shader builtins: choosing the current shader, finding uniforms and
// samplers, setting uniform values, binding textures to sampler stages, texel
// sizes and loading a shader pair from two files.
#pragma once

void Function_Shader_Register();
