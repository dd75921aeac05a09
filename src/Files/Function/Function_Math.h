// The maths builtins (rounding, powers and logarithms, trigonometry in radians
// and degrees, distances and directions, aggregates, the comparison epsilon)
// and Function_Math_Register, which registers them with the kind-test, array,
// random and string builtins. Trigonometry and geometry run in single
// precision: the arguments become floats and tiny results snap to 0.
#pragma once

// The direction from (x1, y1) to (x2, y2) in degrees, 0 up to 360,
// counter-clockwise on a screen whose y axis points down.
float Math_PointDirection(float x1, float y1, float x2, float y2);
// The x and y components of a length along a direction in degrees; a result
// within 0.0001 of its integer part becomes that integer part.
float Math_LengthDirX(float len, float dir);
float Math_LengthDirY(float len, float dir);

// Registers the family's builtins in the system's order.
void Function_Math_Register();
