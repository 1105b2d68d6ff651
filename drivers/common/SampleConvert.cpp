/*
 * Turns the host's float samples into signed 16-bit ones.
 */
#include "common/SampleConvert.h"

#include <cmath>

namespace quom::drivers {

int16_t ToS16(float sample) {
    // NaN also fails this test, and the inner test sends it to 0, not INT16_MIN.
    if (!(sample > -32768.0f)) {
        return sample <= -32768.0f ? INT16_MIN : 0;
    }
    if (sample >= 32767.0f) {
        return INT16_MAX;
    }
    // In the default rounding mode, 2.5 gives 2.
    return static_cast<int16_t>(std::lrint(sample));
}

void ToS16(const float* in, int16_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out[i] = ToS16(in[i]);
    }
}

}  // namespace quom::drivers
