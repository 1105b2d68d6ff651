// The standard MIDI file reader: walks the header chunk and every track chunk
// byte by byte and reports each event to a set of hooks, with the track time
// in ticks. It knows nothing of conversion; a hook it is not given (the
// default of each) reads the event and ignores it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace m2quom {

class RunLog;

class MidiHooks {
public:
    virtual ~MidiHooks() = default;

    // The next byte of the file (0..255), -1 at its end.
    virtual int getByte() = 0;
    // A damaged file: must not return (the conversion ends the run).
    [[noreturn]] virtual void error(const std::string& message) = 0;

    virtual void header(int /*format*/, int /*tracks*/, int /*division*/) {}
    virtual void trackStart() {}
    virtual void trackEnd() {}
    virtual void noteOn(int /*channel*/, int /*key*/, int /*velocity*/) {}
    virtual void noteOff(int /*channel*/, int /*key*/, int /*velocity*/) {}
    virtual void keyPressure(int /*channel*/, int /*key*/, int /*pressure*/) {}
    virtual void controller(int /*channel*/, int /*number*/, int /*value*/) {}
    virtual void pitchBend(int /*channel*/, int /*first*/, int /*second*/) {}
    virtual void programChange(int /*channel*/, int /*program*/) {}
    virtual void channelPressure(int /*channel*/, int /*pressure*/) {}
    // The bytes from the 0xF0 on.
    virtual void systemExclusive(const std::vector<std::uint8_t>& /*data*/) {}
    // An 0xF7 escape's bytes.
    virtual void arbitraryBytes(const std::vector<std::uint8_t>& /*data*/) {}
    virtual void otherMeta(int /*type*/, const std::vector<std::uint8_t>& /*data*/) {}
    virtual void sequenceNumber(int /*number*/) {}
    virtual void endOfTrack() {}
    virtual void smpteOffset(int /*hour*/, int /*minute*/, int /*second*/, int /*frame*/, int /*fraction*/) {}
    // Microseconds per quarter note.
    virtual void tempo(long /*microseconds*/) {}
    virtual void timeSignature(int /*numerator*/, int /*denominatorPower*/, int /*clocks*/, int /*thirtySeconds*/) {}
    virtual void keySignature(int /*sharpsOrFlats*/, int /*minor*/) {}
    virtual void sequencerSpecific(const std::vector<std::uint8_t>& /*data*/) {}
    // Meta types 1..15.
    virtual void text(int /*type*/, const std::vector<std::uint8_t>& /*text*/) {}

    // Ticks since the start of the current track, for the hooks to read.
    long currentTime = 0;
};

// mfread: reads the whole file through hooks.getByte(). Damaged files end in
// hooks.error(), and so does a file without its header chunk (an empty
// one too); a file that ends inside a track's events ends that track,
// and bytes after the last announced track end the reading with one line
// in the log.
void mfread(MidiHooks& hooks, RunLog& log);

} // namespace m2quom
