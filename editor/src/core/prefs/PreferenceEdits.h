// The operations of the preferences pages on the session: the audio driver
// and its settings, the wave directories, the MIDI input and the named MIDI
// controllers, the MIDI output devices. Each keeps what it sets in the
// settings; a write that fails is told ("Can't write to registry") and the
// choice is in use all the same.
//
// User-interface thread only, and never while holding the song lock:
// switching or configuring the driver waits for the driver's thread, which
// may be waiting for that lock inside the player, and opening the MIDI
// input waits for its dispatch thread, which takes the lock as well.
#pragma once

#include "core/prefs/DriverSettingsForm.h"

#include <midi/MidiControllerBinding.h>

#include <string>
#include <vector>

class CSongSession;

class CPreferenceEdits {
public:
    explicit CPreferenceEdits(CSongSession& session) : session(session) {}

    // The driver table's names, in its order; the current entry (-1: none).
    std::vector<std::string> DriverNames() const;
    int CurrentDriver() const;
    // Entry index becomes the driver and the stored choice. The player is
    // held silent while the old driver closes and the new one starts, then
    // released as it was before (a playing song plays on, the machines of a
    // paused one go on running). False for no such entry.
    bool SwitchAudioDriver(int index);
    // The current driver's own settings, as its Configure dialog shows them.
    std::vector<DriverSettingValue> CurrentDriverSettings() const;
    // Stores the values in the current driver's section, then has it open
    // its device again with them and takes its rate anew (the player uses
    // it at its next tick). False when there is no driver.
    bool ConfigureAudioDriver(const std::vector<DriverSettingValue>& values);

    // The folders of the wave table window's tree; the tree itself is built
    // anew only by its Refresh and at the next start.
    void SetWaveDirectories(std::vector<std::string> paths);

    // The MIDI input ports of the system, in their order.
    std::vector<std::string> MidiInputNames() const;
    // What the MIDI Input page selects among names: the open port, else
    // the stored choice; NoMidiInput when none is chosen (nothing stored,
    // or "None"), MissingMidiInput for a stored port that the system no
    // longer has.
    static constexpr int NoMidiInput = -1;
    static constexpr int MissingMidiInput = -2;
    int MidiInputChoice(const std::vector<std::string>& names) const;
    // device -1 (nothing selected) closes the input and keeps the stored
    // choice. The port that is open already stays open with its controller
    // bindings; another one is opened (which drops every binding) and
    // stored. False when it did not open: "MidiInput init failed" is told
    // and the stored choice stays as it was.
    bool ChooseMidiInput(int device, const std::string& name);
    // "None": the input is closed and none is stored, so the next start
    // opens none either.
    void ChooseNoMidiInput();
    // The list the Parameters dialogs offer, in this order.
    void SetMidiControllers(std::vector<MidiControllerBinding> controllers);

    // The MIDI output devices exist with the song: without it these do nothing.
    // The MIDI output ports of the system, in device-number order.
    std::vector<std::string> MidiOutNames() const;
    // Start-up: the stored devices opened; those that fail are told.
    void LoadMidiOutDevices();
    // The check marks of the listed ports (CMidiOutChoice::SetListed):
    // devices whose port is not listed keep theirs. Stores the choice, opens
    // and closes devices to match it, and gives the messages of the devices
    // that failed.
    std::vector<std::string> SetMidiOutDevices(const std::vector<std::string>& listed,
                                               const std::vector<bool>& checked);

private:
    void TellWriteFailed();

    CSongSession& session;
};
