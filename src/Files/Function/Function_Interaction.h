// The interaction builtins: messages, questions, input dialogs and the rest of the once-modal windows.
#pragma once

void InitInteractionFunctions();
