// The audio callback and the message function that the host hands a driver.
// The driver interface makes them plain function pointers without a context,
// so what they reach stands in one slot each, which the driver host fills
// for the one driver it has: the player the callback runs and the sink a
// driver's messages go to. With the settings target of DriverProfile.h (for
// the same reason), these are the driver side's only program-wide state.
#pragma once

class CEditorNotify;
class CPlayer;

// The driver's thread: the player's next block, or silence (at most 256
// frames) without one.
float* DriverAudioCallback(int* frames);
// Any thread: the text for the user's window, posted to the sink.
void TellDriverMessage(const char* text);

// User-interface thread: what the two functions reach from now on (null:
// silence, nothing told). What a slot held stays in use by a driver that
// runs: it must live until that driver is closed.
void SetDriverPlayer(CPlayer* player);
void SetDriverMessageSink(CEditorNotify* notify);
// A host going away empties the slots that still hold its player and sink.
void ClearDriverCallbacks(const CPlayer* player, const CEditorNotify* notify);
