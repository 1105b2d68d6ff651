/*
 * Writes the WAVT section to a SongOut: a u16 wave count, then a header for each instrument with
 * read samples. Each header holds the slot, file name, name, volume, flags, a volume envelope and
 * one layer per sample. WaveHeaderWriter::run walks the instruments and calls envelope for each
 * one. waveFile makes the file names in the counting pass and replays them in the writing pass, so
 * both passes emit the same bytes in the same order. write_wave_headers builds a fresh writer for
 * each call.
 */
#include "core/convert/WaveHeaders.h"

#include "core/convert/InstrumentFiles.h"
#include "core/convert/ModuleReader.h"

#include <algorithm>
#include <cmath>

namespace m2quom {

namespace {

class WaveHeaderWriter {
public:
    WaveHeaderWriter(const Conversion& conv, SongOut& out, std::vector<std::string>& files, bool writing)
        : c_(conv), out_(out), files_(files), writing_(writing) {}

    void envelope(const ConvInstrument& ins) {
        // Without envelopes, or with no points read, a fixed envelope of two points is written. It
        // uses the same field layout as a read one.
        if (!c_.options.do_envs || ins.envelopePoints <= 0) {
            out_.u16(2000);
            out_.u16(3000);
            out_.u16(60000);
            out_.u16(10000);
            out_.u8(10);
            out_.u8(0x10);
            out_.u16(0x8002);
            point(0, 65535, 0);
            point(65535, 0, 0);
            return;
        }
        // At most 12 points are used, the count the instrument reader fills.
        const int n = std::min(ins.envelopePoints, 12);
        auto time = [](double x) { return std::clamp(x * 201.64615, 0.0, 65535.0); };
        auto level = [](double v) { return std::clamp(v * 1023.984375, 0.0, 65535.0); };
        long attack = 0;
        int highest = 0;
        // Attack is the time of the first point that reaches the peak level; levels 10, 64, 30, 64
        // pick point 1. If the first level is 0, the scan stops at once, leaving attack 0 and a
        // sustain level of 0.
        for (int i = 0; i < n; ++i) {
            if (ins.envelopeLevel[i] > highest) {
                highest = ins.envelopeLevel[i];
                attack = static_cast<long>(time(ins.envelopeX[i]));
            } else if (highest == 0) {
                break;
            }
        }
        // Bit 1 of the flags turns sustain on. Only with a sustain point inside the used points is
        // the sustain level taken from that point, and decay from its time after attack, at least
        // 256.
        const bool sustain = (ins.envelopeFlags & 2) != 0;
        long decay = 4096;
        long sustainLevel = static_cast<long>(level(highest));
        int flags = 0x10;
        if (sustain) {
            flags = 0x30;
            if (ins.sustainPoint >= 0 && ins.sustainPoint < n) {
                sustainLevel = static_cast<long>(level(ins.envelopeLevel[ins.sustainPoint]));
                const double d = time(ins.envelopeX[ins.sustainPoint]) - attack;
                decay = d < 256.0 ? 256 : static_cast<long>(d);
            }
        }
        // Release is three times the fade-out, cut so that attack, decay and release add to at
        // most 65535. Attack 1000, decay 4096 and fade-out 25000 would give 75000, so release
        // becomes 65535 - 5096 = 60439.
        long release = 3L * ins.fadeout;
        if (attack + decay + release > 65535)
            release = std::max(0L, 65535 - attack - decay);
        out_.u16(static_cast<std::uint16_t>(attack));
        out_.u16(static_cast<std::uint16_t>(std::min(decay, 65535L)));
        out_.u16(static_cast<std::uint16_t>(sustainLevel));
        out_.u16(static_cast<std::uint16_t>(std::min(release, 65535L)));
        out_.u8(10);
        out_.u8(static_cast<std::uint8_t>(flags));
        // The count is the read points plus the two closing points. The top bit is set when bit 0
        // of the flags is clear, as in the default envelope's 0x8002.
        out_.u16(static_cast<std::uint16_t>((n + 2) + ((ins.envelopeFlags & 1) ? 0 : 0x8000)));
        for (int i = 0; i < n; ++i)
            point(static_cast<std::uint16_t>(time(ins.envelopeX[i])),
                  static_cast<std::uint16_t>(level(ins.envelopeLevel[i])),
                  sustain && i == ins.sustainPoint ? 1 : 0);
        // These are the two closing points counted above. The first is zero level at the last
        // point's time plus three times the fade-out, clamped; the second is at 65535.
        const double tail = std::clamp(time(ins.envelopeX[n - 1]) + 3.0 * ins.fadeout, 0.0, 65535.0);
        point(static_cast<std::uint16_t>(tail), 0, 0);
        point(65535, 0, 0);
    }

    void point(std::uint16_t x, std::uint16_t level, std::uint8_t flags) {
        out_.u16(x);
        out_.u16(level);
        out_.u8(flags);
    }

    void run() {
        // With dowave 0 the section is only a zero count.
        if (c_.options.dowave == 0) {
            out_.u16(0);
            return;
        }
        // Only instruments whose samples were read get a wave: the count
        // and the wave data agree.
        int waves = 0;
        for (const ConvInstrument& ins : c_.instruments)
            waves += ins.sampleCount > 0 && !ins.samples.empty();
        out_.u16(static_cast<std::uint16_t>(waves));
        // MOD samples are tuned to a lower rate than those of XM and XI files.
        const double base = c_.xm || c_.xi || c_.midiRead ? 8363.0 : 8287.0;
        // XI files, and MIDI runs with dopchange, use the instrument index as the slot. The rest
        // use waveNumber minus one, since the reader numbers waves from 1.
        const bool slotByIndex = c_.xi || (c_.midiRead && c_.options.dopchange);
        for (std::size_t i = 0; i < c_.instruments.size(); ++i) {
            const ConvInstrument& ins = c_.instruments[i];
            if (ins.sampleCount <= 0 || ins.samples.empty())
                continue;
            out_.u16(static_cast<std::uint16_t>(slotByIndex ? static_cast<int>(i) : ins.waveNumber - 1));
            // Must be called once per written wave, in the same order in both passes, because
            // waveFile walks files_ with a running index.
            out_.name(waveFile(i));
            out_.name(ins.name);
            const ConvSample& first = ins.samples.front();
            // A module's rows carry every level, the sample's default
            // volume too (see trackerLevel): its waves play at full volume.
            const bool moduleRows = !c_.xi && !c_.midiRead;
            out_.f32(moduleRows ? 1.0f : static_cast<float>(std::min(first.volume, 64) / 64.0));
            out_.u8(static_cast<std::uint8_t>(0x80 + (first.loop ? 1 : 0)));
            out_.u16(1);
            envelope(ins);
            // Layers are bounded both by the header's sample count and by the samples actually
            // held.
            const int layers = std::min<int>(ins.sampleCount, static_cast<int>(ins.samples.size()));
            out_.u8(static_cast<std::uint8_t>(layers));
            for (int s = 0; s < layers; ++s) {
                const ConvSample& smp = ins.samples[static_cast<std::size_t>(s)];
                std::uint64_t length = smp.length;
                std::uint64_t loopStart = std::min<std::uint64_t>(smp.loopStart, length);
                std::uint64_t loopEnd = std::min<std::uint64_t>(std::uint64_t{smp.loopStart} + smp.loopLength, length);
                // In samples, as the studio counts them; also for a song
                // without waves, whose layers the XI files refill.
                if (smp.is16Bit) {
                    length /= 2;
                    loopEnd = loopStart / 2 + (loopEnd - loopStart) / 2;
                    loopStart /= 2;
                }
                out_.u32(static_cast<std::uint32_t>(length));
                out_.u32(static_cast<std::uint32_t>(loopStart));
                out_.u32(static_cast<std::uint32_t>(loopEnd));
                // The rate is base times 2 raised to the relative note in octaves plus the
                // finetune. Relative note 12 and finetune 0 on base 8363 give 16726. With several
                // layers, each layer's first note shifts the exponent about note 49, and
                // pitch_to_note gives its root.
                double exponent = smp.relativeNote / 12.0 + smp.finetune / 1536.0;
                std::uint8_t root = 0x41;
                if (layers > 1) {
                    exponent = (smp.firstNote + smp.relativeNote - 49) / 12.0 + smp.finetune / 1536.0;
                    root = pitch_to_note(smp.firstNote, 2, 0);
                }
                // The clamp keeps a negative or huge rate within the u32.
                out_.u32(static_cast<std::uint32_t>(std::clamp(base * std::pow(2.0, exponent), 0.0, 4.0e9)));
                out_.u8(root);
            }
        }
    }

    // Made once, in the counting pass; the writing pass writes the same.
    const std::string& waveFile(std::size_t i) {
        // The counting pass appends the name. The writing pass only reads the next stored one, and
        // at() throws if it asks for more than were counted.
        if (!writing_)
            files_.push_back(instrumentFile(c_, static_cast<int>(i)));
        return files_.at(next_++);
    }

private:
    const Conversion& c_;
    SongOut& out_;
    std::vector<std::string>& files_;
    bool writing_;
    // Index of the next name in files_; each waveFile call advances it by one.
    std::size_t next_ = 0;
};

} // namespace

void write_wave_headers(const Conversion& conv, SongOut& out, std::vector<std::string>& waveFiles, bool writing) {
    WaveHeaderWriter(conv, out, waveFiles, writing).run();
}

} // namespace m2quom
