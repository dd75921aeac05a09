// Text layout and drawing: the text state (current font, alignments) that
// lives for the run.
#pragma once

// The text state back to its start (shutdown).
void GR_Text_Reset();
