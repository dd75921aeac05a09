// The 3D builtins (d3d_*).
#pragma once

void Function_D3D_Register();
