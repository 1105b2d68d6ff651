/*
 * Two atomic slots hold the player and the message sink that the context-free driver functions
 * reach. The setters store with release and the readers load with acquire, so a driver thread sees
 * the object fully made. Clearing uses compare-exchange, which empties a slot only while it still
 * holds the given object.
 */
#include "driverhost/DriverCallbacks.h"

#include "graph/SongGraph.h"
#include "notify/EditorNotify.h"
#include "player/Player.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<CPlayer*> driverPlayer{nullptr};
std::atomic<CEditorNotify*> driverMessages{nullptr};

}  // namespace

float* DriverAudioCallback(int* frames)
{
    if (CPlayer* player = driverPlayer.load(std::memory_order_acquire))
        return player->AudioCallback(frames);
    // Static and zeroed, so the pointer stays valid after return; the count is clamped to
    // 0..MaxBlockFrames so it fits the buffer.
    alignas(16) static float silence[2 * MaxBlockFrames] = {};
    if (frames)
        *frames = std::clamp(*frames, 0, MaxBlockFrames);
    return silence;
}

void TellDriverMessage(const char* text)
{
    PostTo(driverMessages.load(std::memory_order_acquire), text ? text : "", "Quom");
}

void SetDriverPlayer(CPlayer* player) { driverPlayer.store(player, std::memory_order_release); }

void SetDriverMessageSink(CEditorNotify* notify) { driverMessages.store(notify, std::memory_order_release); }

void ClearDriverCallbacks(const CPlayer* player, const CEditorNotify* notify)
{
    CPlayer* heldPlayer = const_cast<CPlayer*>(player);
    if (heldPlayer)
        driverPlayer.compare_exchange_strong(heldPlayer, nullptr);
    CEditorNotify* heldNotify = const_cast<CEditorNotify*>(notify);
    if (heldNotify)
        driverMessages.compare_exchange_strong(heldNotify, nullptr);
}
