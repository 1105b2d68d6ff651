#include "core/midi/MidiFileReader.h"

#include "core/RunLog.h"

#include <cstdio>

namespace m2quom {

namespace {

constexpr int kEnd = -1;

// Data bytes of a channel message by the status byte's high nibble.
constexpr int kDataBytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 1, 1, 2, 0};

// A variable-length number has at most four bytes of seven bits.
constexpr int kMaxNumberBytes = 4;

class Reader {
public:
    Reader(MidiHooks& hooks, RunLog& log) : hooks_(hooks), log_(log) {}

    void run() {
        readHeader();
        while (readTrack()) {
        }
    }

private:
    // One byte of the current chunk. At the end of the file: kEnd while the
    // trap is set, else the file is damaged.
    int chunkByte(bool trap = false) {
        const int c = hooks_.getByte();
        if (c < 0) {
            if (trap)
                return kEnd;
            hooks_.error("premature EOF");
        }
        --toRead_;
        return c & 0xFF;
    }

    long number32() {
        long v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | chunkByte();
        return v;
    }

    int number16() {
        const int high = chunkByte();
        return (high << 8) | chunkByte();
    }

    long variableNumber() {
        long v = 0;
        for (int i = 0; i < kMaxNumberBytes; ++i) {
            const int c = chunkByte();
            v = (v << 7) | (c & 0x7F);
            if ((c & 0x80) == 0)
                return v;
        }
        hooks_.error("variable-length number longer than four bytes");
        return 0; // not reached: error() does not return
    }

    // Reads the four bytes of a chunk marker. Answers false at the end of
    // the file, and when a track marker is wrong after the last announced
    // track (the rest of the file is not MIDI data).
    bool readMarker(const char* marker, bool track) {
        for (int i = 0; i < 4; ++i) {
            const int c = hooks_.getByte();
            if (c < 0)
                return false;
            if (c != static_cast<unsigned char>(marker[i])) {
                if (track && tracksRead_ == trackCount_) {
                    log_.printf("Unexpected data after trackdata!\n");
                    return false;
                }
                hooks_.error(std::string("expecting ") + marker);
            }
        }
        return true;
    }

    void readHeader() {
        // An empty file, or one that ends inside the header's marker, holds
        // no song: it is refused rather than read as one without tracks.
        if (!readMarker("MThd", false))
            hooks_.error("Badly formed MIDI file: no header chunk");
        toRead_ = number32();
        const int format = number16();
        trackCount_ = number16();
        const int division = number16();
        hooks_.header(format, trackCount_, division);
        while (toRead_ > 0)
            chunkByte();
    }

    // The data of an event, its length checked against its chunk first.
    std::vector<std::uint8_t> message(long length, bool withSysexStatus) {
        if (length > toRead_)
            hooks_.error("premature EOF");
        std::vector<std::uint8_t> data;
        if (withSysexStatus)
            data.push_back(0xF0);
        for (long i = 0; i < length; ++i)
            data.push_back(static_cast<std::uint8_t>(chunkByte()));
        return data;
    }

    void trapped() {
        log_.force = 1;
        log_.printf("Unexpected EOF trapped\n");
    }

    bool readTrack() {
        if (!readMarker("MTrk", true))
            return false;
        toRead_ = number32();
        hooks_.currentTime = 0;
        hooks_.trackStart();
        int status = 0;
        while (toRead_ > 0) {
            hooks_.currentTime += variableNumber();
            const int c = chunkByte(true);
            if (c == kEnd) {
                trapped();
                break;
            }
            if (c & 0x80)
                status = c;
            else if (status == 0)
                hooks_.error("unexpected running status");
            const int needed = kDataBytes[(status >> 4) & 0x0F];
            if (needed > 0) {
                int first = c;
                if (c & 0x80) {
                    first = chunkByte(true);
                    if (first == kEnd) {
                        trapped();
                        break;
                    }
                }
                // A data byte has seven bits; a stray high bit is dropped.
                first &= 0x7F;
                const int second = needed > 1 ? chunkByte() & 0x7F : 0;
                channelMessage(status, first, second);
                continue;
            }
            switch (c) {
            case 0xFF:
                meta();
                break;
            case 0xF0:
                hooks_.systemExclusive(message(variableNumber(), true));
                break;
            case 0xF7:
                hooks_.arbitraryBytes(message(variableNumber(), false));
                break;
            default: {
                char text[40];
                std::snprintf(text, sizeof text, "unexpected byte: 0x%02x", c);
                hooks_.error(text);
            }
            }
        }
        hooks_.trackEnd();
        ++tracksRead_;
        return true;
    }

    void channelMessage(int status, int first, int second) {
        const int channel = status & 0x0F;
        switch (status & 0xF0) {
        case 0x80:
            hooks_.noteOff(channel, first, second);
            break;
        case 0x90:
            hooks_.noteOn(channel, first, second);
            break;
        case 0xA0:
            hooks_.keyPressure(channel, first, second);
            break;
        case 0xB0:
            hooks_.controller(channel, first, second);
            break;
        case 0xE0:
            hooks_.pitchBend(channel, first, second);
            break;
        case 0xC0:
            hooks_.programChange(channel, first);
            break;
        case 0xD0:
            hooks_.channelPressure(channel, first);
            break;
        default:
            break;
        }
    }

    void meta() {
        const int type = chunkByte();
        const std::vector<std::uint8_t> data = message(variableNumber(), false);
        // Missing data bytes read as 0; meta data bytes are signed.
        auto byte = [&](std::size_t i) { return i < data.size() ? static_cast<int>(data[i]) : 0; };
        auto sbyte = [&](std::size_t i) { return i < data.size() ? static_cast<int>(static_cast<std::int8_t>(data[i])) : 0; };
        switch (type) {
        case 0x00:
            hooks_.sequenceNumber((byte(0) << 8) | byte(1));
            break;
        case 0x2F:
            hooks_.endOfTrack();
            break;
        case 0x51:
            hooks_.tempo((static_cast<long>(byte(0)) << 16) | (byte(1) << 8) | byte(2));
            break;
        case 0x54:
            hooks_.smpteOffset(sbyte(0), sbyte(1), sbyte(2), sbyte(3), sbyte(4));
            break;
        case 0x58:
            hooks_.timeSignature(sbyte(0), sbyte(1), sbyte(2), sbyte(3));
            break;
        case 0x59:
            hooks_.keySignature(sbyte(0), sbyte(1));
            break;
        case 0x7F:
            hooks_.sequencerSpecific(data);
            break;
        default:
            if (type >= 0x01 && type <= 0x0F)
                hooks_.text(type, data);
            else
                hooks_.otherMeta(type, data);
            break;
        }
    }

    MidiHooks& hooks_;
    RunLog& log_;
    long toRead_ = 0;
    int trackCount_ = 0;
    int tracksRead_ = 0;
};

} // namespace

void mfread(MidiHooks& hooks, RunLog& log) { Reader(hooks, log).run(); }

} // namespace m2quom
