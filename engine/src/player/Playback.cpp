#include "player/Playback.h"

CPlayback& Playback()
{
    static CPlayback playback;
    return playback;
}
