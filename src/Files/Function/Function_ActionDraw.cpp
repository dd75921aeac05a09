// Until the score, drawing, resource and sound actions are built there are none to register.
#include "Files/Function/Function_Action.h"

void Action_RegisterDrawing() {}
