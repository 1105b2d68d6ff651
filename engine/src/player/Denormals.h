// Denormal numbers (reverb and filter tails) cost the processor dearly;
// the audio thread treats them as zero.
#pragma once

// Sets flush-to-zero and denormals-are-zero on the calling thread, once.
void FlushDenormalsOnThisThread();
