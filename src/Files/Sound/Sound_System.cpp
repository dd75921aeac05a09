// Until the audio area is built: nothing is prepared, nothing plays, and the
// mixing loop returns at once as if a stop had been requested.
#include "Files/Sound/Sound_System.h"

#include "Files/Runner/Runner_Seams.h"

TESS_SEAM void InitSoundFunctions() {}
TESS_SEAM void Sound_PrepareSystems() {}
TESS_SEAM int Sound_PrepareAll() { return 1; }
TESS_SEAM void Audio_PrepareSounds() {}
TESS_SEAM void Sound_Tick() {}
TESS_SEAM void Sound_End() {}
TESS_SEAM void Sound_FreeAll() {}
TESS_SEAM int OpenAL_PhoneMixStep(void*) { return 1; }
