/*
 * Keeps one process-wide notify target. A null setting falls back to a do-nothing instance, so
 * EditorNotify always yields a usable reference.
 */
#include "notify/EditorNotify.h"

#include <atomic>

namespace {

CEditorNotify silentNotify;
std::atomic<CEditorNotify*> currentNotify{&silentNotify};

}  // namespace

CEditorNotify& EditorNotify() { return *currentNotify.load(std::memory_order_acquire); }

void SetEditorNotify(CEditorNotify* notify)
{
    currentNotify.store(notify ? notify : &silentNotify, std::memory_order_release);
}
