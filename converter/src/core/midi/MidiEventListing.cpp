/*
 * Writes each MIDI event that the conversion does not use to the run's log, one line per event.
 * Each line starts with the track time from logTime, and channels are shown counting from 1.
 */
#include "core/midi/MidiEventListing.h"

#include "core/RunLog.h"

#include <cctype>

namespace m2quom {

// currentTime is the reader's time of the event within the current track.
void MidiEventListing::logTime() { log_.printf("Time=%ld  ", currentTime); }

void MidiEventListing::keyPressure(int channel, int key, int pressure) {
    logTime();
    log_.printf("Pressure, chan=%d pitch=%d press=%d\n", channel + 1, key, pressure);
}

// The controller number and value are shown as c1 and c2.
void MidiEventListing::controller(int channel, int number, int value) {
    logTime();
    log_.printf("Parameter, chan=%d c1=%d c2=%d\n", channel + 1, number, value);
}

void MidiEventListing::pitchBend(int channel, int first, int second) {
    logTime();
    log_.printf("Pitchbend, chan=%d msb=%d lsb=%d\n", channel + 1, first, second);
}

void MidiEventListing::channelPressure(int channel, int pressure) {
    logTime();
    log_.printf("Channel pressure, chan=%d pressure=%d\n", channel + 1, pressure);
}

// Only the length of sysex and arbitrary data is logged, not its bytes.
void MidiEventListing::systemExclusive(const std::vector<std::uint8_t>& data) {
    logTime();
    log_.printf("Sysex, leng=%d\n", static_cast<int>(data.size()));
}

void MidiEventListing::arbitraryBytes(const std::vector<std::uint8_t>& data) {
    logTime();
    log_.printf("Arbitrary bytes, leng=%d\n", static_cast<int>(data.size()));
}

void MidiEventListing::otherMeta(int type, const std::vector<std::uint8_t>& data) {
    logTime();
    log_.printf("Meta event, unrecognized, type=0x%02x leng=%d\n", type, static_cast<int>(data.size()));
}

void MidiEventListing::sequenceNumber(int number) {
    logTime();
    log_.printf("Meta event, sequence number = %d\n", number);
}

void MidiEventListing::endOfTrack() {
    logTime();
    log_.printf("Meta event, end of track\n");
}

void MidiEventListing::smpteOffset(int hour, int minute, int second, int frame, int fraction) {
    logTime();
    log_.printf("SMPTE, hour=%d minute=%d second=%d frame=%d fract-frame=%d\n", hour, minute, second, frame,
                fraction);
}

void MidiEventListing::timeSignature(int numerator, int denominatorPower, int clocks, int thirtySeconds) {
    logTime();
    // The denominator is stored as a power of two, so 3 shows as 8. Powers outside 0 to 30 show as
    // 0 instead of being shifted.
    log_.printf("Time signature=%d/%d  MIDI-clocks/click=%d  32nd-notes/24-MIDI-clocks=%d\n", numerator,
                denominatorPower >= 0 && denominatorPower < 31 ? 1 << denominatorPower : 0, clocks, thirtySeconds);
}

void MidiEventListing::keySignature(int sharpsOrFlats, int minor) {
    logTime();
    log_.printf("Key signature, sharp/flats=%d  minor=%d\n", sharpsOrFlats, minor);
}

void MidiEventListing::sequencerSpecific(const std::vector<std::uint8_t>& data) {
    logTime();
    log_.printf("Meta event, sequencer-specific, type=0x%02x leng=%d\n", static_cast<int>(data.size()), 0);
}

void MidiEventListing::text(int type, const std::vector<std::uint8_t>& text) {
    // Names for meta text types 1 to 7, in that order.
    static const char* const names[] = {"Text Event",      "Copyright Notice", "Sequence/Track Name",
                                        "Instrument Name", "Lyric",            "Marker",
                                        "Cue Point"};
    logTime();
    // Any other type is shown as 0x08 with the name Unrecognized.
    const bool known = type >= 1 && type <= 7;
    log_.printf("Meta Text, type=0x%02x (%s)  leng=%d\n", known ? type : 8, known ? names[type - 1] : "Unrecognized",
                static_cast<int>(text.size()));
    log_.printf("     Text = <");
    // Printable bytes are written as they are and all others as \0x with two hex digits, so the
    // log line stays readable.
    for (std::uint8_t ch : text) {
        if (std::isprint(ch))
            log_.printf("%c", ch);
        else
            log_.printf("\\0x%02x", ch);
    }
    log_.printf(">\n");
}

} // namespace m2quom
