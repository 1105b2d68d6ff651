#include "common/BlockPump.h"

#include <algorithm>
#include <cstring>

namespace quom::drivers {

int PullFrames(AudioWorkCallback callback, float* out, int frames) {
    int done = 0;
    while (done < frames && callback != nullptr) {
        const int asked = std::min(frames - done, MaxAudioBlockFrames);
        int answered = asked;
        const float* block = callback(&answered);
        // The host may only lower the count; anything else is taken as
        // the nearest sane value.
        answered = std::clamp(answered, 0, asked);
        if (block == nullptr || answered == 0) {
            break;
        }
        std::memcpy(out + 2 * done, block, sizeof(float) * 2 * static_cast<size_t>(answered));
        done += answered;
    }
    std::fill(out + 2 * done, out + 2 * frames, 0.0f);
    return done;
}

}  // namespace quom::drivers
