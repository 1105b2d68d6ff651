// The MIDI events a conversion only lists: each is written to the run's log
// with its track time, as the file holds it. The converter's hooks take the
// notes, programs and tempos themselves and list them alike.
#pragma once

#include "core/midi/MidiFileReader.h"

#include <cstdint>
#include <vector>

namespace m2quom {

class MidiEventListing : public MidiHooks {
public:
    explicit MidiEventListing(RunLog& log) : log_(log) {}

    void keyPressure(int channel, int key, int pressure) override;
    void controller(int channel, int number, int value) override;
    void pitchBend(int channel, int first, int second) override;
    void channelPressure(int channel, int pressure) override;
    void systemExclusive(const std::vector<std::uint8_t>& data) override;
    void arbitraryBytes(const std::vector<std::uint8_t>& data) override;
    void otherMeta(int type, const std::vector<std::uint8_t>& data) override;
    void sequenceNumber(int number) override;
    void endOfTrack() override;
    void smpteOffset(int hour, int minute, int second, int frame, int fraction) override;
    void timeSignature(int numerator, int denominatorPower, int clocks, int thirtySeconds) override;
    void keySignature(int sharpsOrFlats, int minor) override;
    void sequencerSpecific(const std::vector<std::uint8_t>& data) override;
    void text(int type, const std::vector<std::uint8_t>& text) override;

protected:
    // Starts an event's line with the track time.
    void logTime();

    RunLog& log_;
};

} // namespace m2quom
