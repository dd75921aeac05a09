// Drawing primitives: the shape state kept for the run.
#pragma once

// The default circle precision (start-up).
void GR_Init_Circle_Precision();
