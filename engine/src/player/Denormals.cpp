/*
 * Sets the flush-to-zero and denormals-are-zero bits of the SSE control register once per thread;
 * other processors get nothing.
 */
#include "player/Denormals.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

void FlushDenormalsOnThisThread()
{
    // The control register is per thread, so each thread sets it on its first call.
    thread_local bool done = false;
    if (done)
        return;
    done = true;
#if defined(__SSE__) || defined(__x86_64__)
    constexpr unsigned FlushToZero = 0x8000;
    constexpr unsigned DenormalsAreZero = 0x0040;
    _mm_setcsr(_mm_getcsr() | FlushToZero | DenormalsAreZero);
#endif
}
