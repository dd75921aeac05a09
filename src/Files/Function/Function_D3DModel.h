// The second half of the 3D builtins: primitive lists, solids and models.
#pragma once

// Called by Function_D3D_Register, in the family's order.
void Function_D3DModel_Register();
