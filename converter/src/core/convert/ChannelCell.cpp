#include "core/convert/ChannelCell.h"

#include "core/convert/ModuleChannels.h"
#include "core/convert/ModuleReader.h"
#include "core/convert/PatternCells.h"
#include "core/convert/TrackerCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace m2quom {

namespace {

constexpr int kTrackerUnity = 128;
constexpr int kTrackerHighestVolume = 254;
constexpr int kTrackerMostSubticks = 15;

const ConvInstrument* instrumentOf(const Conversion& c, int i) {
    if (i < 1 || i > c.instrumentCount || static_cast<std::size_t>(i) > c.instruments.size())
        return nullptr;
    return &c.instruments[static_cast<std::size_t>(i - 1)];
}

int sampleVolume(const Conversion& c, int i) {
    const ConvInstrument* ins = instrumentOf(c, i);
    if (ins == nullptr || ins->samples.empty())
        return kModuleFullVolume;
    return std::clamp(ins->samples.front().volume, 0, kModuleFullVolume);
}

int waveOf(const Conversion& c, int i) {
    const ConvInstrument* ins = instrumentOf(c, i);
    return ins != nullptr && ins->sampleCount > 0 ? ins->waveNumber : 0;
}

ModuleChannel* channelAt(Conversion& c) {
    if (c.curChannel < 0 || static_cast<std::size_t>(c.curChannel) >= c.play.channels.size())
        return nullptr;
    return &c.play.channels[static_cast<std::size_t>(c.curChannel)];
}

// The tracker's voice of the channel is another one (one machine per
// instrument moves the channel between machines): what it holds is not
// known.
void takeVoice(Conversion& c, ModuleChannel& ch) {
    if (ch.machine == c.curMachine && ch.track == c.curTrack)
        return;
    ch.machine = c.curMachine;
    ch.track = c.curTrack;
    ch.voiceWave = -1;
    ch.trackerVolume = -1;
    ch.sounding = false;
    ch.pitch.tracker = ch.pitch.trackerNote = ch.pitch.trackerTarget = 0.0;
}

// An XM goes on with the effect's last parameter when given 0; a MOD has
// no such memory.
int remembered(const Conversion& c, int& memory, int parameter) {
    if (!c.xm)
        return parameter;
    if (parameter != 0)
        memory = parameter;
    return memory;
}

PitchTable pitchTable(const Conversion& c) {
    if (!c.xm)
        return PitchTable::ModAmiga;
    return c.pitchMode == 2 ? PitchTable::XmLinear : PitchTable::XmAmiga;
}

// The sample an XM's key map gives the note: the last whose first key is
// not above it (the tracker picks its layer the same way).
int sampleFor(const Conversion& c, int instrument, int note) {
    const ConvInstrument* ins = instrumentOf(c, instrument);
    int chosen = 0;
    if (ins != nullptr)
        for (std::size_t s = 0; s < ins->samples.size(); ++s)
            if (ins->samples[s].firstNote <= note && ins->samples[s].firstNote >= ins->samples[chosen].firstNote)
                chosen = static_cast<int>(s);
    return chosen;
}

PitchScale pitchScale(const Conversion& c, const ModuleChannel& ch) {
    PitchScale scale{pitchTable(c), c.options.transpo, 0, 0};
    const ConvInstrument* ins = instrumentOf(c, ch.instrument);
    if (c.xm && ins != nullptr && !ins->samples.empty()) {
        const ConvSample& s = ins->samples[std::min<std::size_t>(static_cast<std::size_t>(ch.sample), ins->samples.size() - 1)];
        scale.relativeNote = s.relativeNote;
        scale.finetune = s.finetune;
    }
    return scale;
}

RowSlide rowSlide(const Conversion& c, SlideWay way, int parameter) {
    const ModulePlay& play = c.play;
    return RowSlide{way, slide_step(pitchTable(c), parameter), std::max(play.rowSpeed - 1, 0) * (1 + play.rowDelay),
                    std::clamp(play.rowSubdiv, 1, kTrackerMostSubticks) - 1};
}

// Once a conversion: a slide that the tracker's fastest could not follow.
void tellCapped(Conversion& c) {
    if (c.slideCapTold)
        return;
    c.slideCapTold = true;
    c.ctx.log.force = 1;
    c.ctx.log.printf("\nWarning: a slide is faster than the tracker's fastest and is played at that (pattern: %x line: %x)",
                     c.curPattern, c.curRow);
}

std::uint8_t dataOf(Conversion& c, const SlideData& slide) {
    if (slide.capped)
        tellCapped(c);
    return static_cast<std::uint8_t>(slide.data);
}

std::uint8_t slideEffect(SlideWay way) {
    switch (way) {
    case SlideWay::PeriodDown: return TrackerEffectPortaUp;
    case SlideWay::PeriodUp: return TrackerEffectPortaDown;
    case SlideWay::Toward: return TrackerEffectTonePorta;
    }
    return TrackerEffectNone;
}

// The module moves the channel's pitch on this row: an arpeggio, a slide,
// a vibrato, a fine or an XM's extra fine slide (X), or an XM's volume
// column vibrato or tone portamento.
bool movesPitch(const RowCell& in) {
    constexpr int kXmExtraFineSlide = 33;
    const int x = in.parameter >> 4;
    return (in.effect == 0 && in.parameter != 0) || (in.effect >= 1 && in.effect <= 6) ||
           (in.effect == 14 && (x == 1 || x == 2)) || in.effect == kXmExtraFineSlide ||
           (in.volume >= 0xB0 && in.volume <= 0xBF) || in.volume >= 0xF0;
}

// A vibrato swings around the pitch a slide reached, where the tracker's
// voice swings around its note: the note at the reached pitch starts again
// on the vibrato's row. Where no note of the playing sample is there, or
// the restart would start the instrument's envelope again, the vibrato is
// left out and the pitch stays. True where the note starts.
bool centreVibrato(Conversion& c, ModuleChannel& ch, const PitchScale& scale, TrackerBytes& out) {
    if (!ch.sounding || c.alternateGenerator() || vibrato_centred(ch.pitch, scale))
        return false;
    const int note = note_at_module_pitch(ch.pitch, scale);
    const ConvInstrument* ins = instrumentOf(c, ch.instrument);
    const bool envelope = ins != nullptr && (ins->envelopeFlags & 1) != 0 && ins->envelopePoints > 0;
    const bool samePlays = !c.xm || sampleFor(c, ch.instrument, note) == ch.sample;
    const int wave = out.wave != 0 ? out.wave : waveOf(c, ch.instrument);
    if (note == 0 || envelope || !samePlays || (wave == 0 && ch.voiceWave <= 0)) {
        out.effect = TrackerEffectNone;
        out.data = 0;
        return false;
    }
    out.note = pitch_to_note(note, c.pitchMode, c.options.transpo);
    if (wave != 0 && wave != ch.voiceWave)
        out.wave = static_cast<std::uint8_t>(wave);
    if (out.wave != 0)
        ch.voiceWave = out.wave;
    restart_at(ch.pitch, scale, note);
    return true;
}

// Volume units a tick of a volume slide xy: x up, else y down.
int slidePerTick(int parameter) {
    const int x = parameter >> 4, y = parameter & 0x0F;
    return x != 0 ? x : -y;
}

// The samples of a sample record as the song's layer holds them.
std::uint32_t layerFrames(std::uint32_t bytes, const ConvSample& s) { return s.is16Bit ? bytes / 2 : bytes; }

// A sample offset starts the note xx x 256 samples into the sample it
// plays; the tracker's Wave offset starts it at data x (its layer's sample
// count / 256). Past the end of an unlooped sample the module is silent, of
// a looped one it plays from the loop. Only a note that starts takes it.
void sampleOffset(Conversion& c, ModuleChannel& ch, int parameter, bool starts, TrackerBytes& out) {
    if (parameter != 0)
        ch.sampleOffset = parameter;
    // A row without a note keeps the effect column follow_cell gave it.
    if (!starts)
        return;
    out.effect = TrackerEffectNone;
    out.data = 0;
    const ConvInstrument* ins = instrumentOf(c, ch.instrument);
    if (ins == nullptr || ins->samples.empty() || ch.sampleOffset == 0)
        return;
    const ConvSample& s = ins->samples[std::min<std::size_t>(static_cast<std::size_t>(ch.sample), ins->samples.size() - 1)];
    const std::uint32_t frames = layerFrames(s.length, s);
    std::uint32_t wanted = static_cast<std::uint32_t>(ch.sampleOffset) * 256u;
    if (wanted >= frames) {
        if (!s.loop) {
            // Heard as nothing: the note starts silent and is cut at once.
            out.volume = 0;
            out.effect = TrackerEffectNoteCut;
            out.data = 1;
            ch.trackerVolume = 0;
            ch.sounding = false;
            return;
        }
        wanted = std::min(layerFrames(s.loopStart, s), frames);
    }
    const std::uint32_t unit = frames >> 8;
    if (unit == 0 || wanted == 0)
        return;
    out.effect = TrackerEffectWaveOffset;
    out.data = static_cast<std::uint8_t>(
        std::min<std::uint32_t>((wanted + unit / 2) / unit, static_cast<std::uint32_t>(TrackerDataHighest)));
}

} // namespace

void follow_cell(Conversion& c, const RowCell& in, TrackerBytes& out) {
    ModuleChannel* at = channelAt(c);
    if (at == nullptr || c.pass != 1 || c.counting)
        return;
    ModuleChannel& ch = *at;
    takeVoice(c, ch);
    const int x = in.parameter >> 4, y = in.parameter & 0x0F;
    const ModulePlay& play = c.play;

    // Tick 0: the instrument sets the volume, also without a note.
    if (in.instrument >= 1 && in.instrument <= c.instrumentCount) {
        ch.instrument = in.instrument;
        ch.volume = sampleVolume(c, in.instrument);
    }
    const bool tonePorta = in.effect == 3 || in.effect == 5;
    const bool hasNote = out.note != TrackerNoteNone && out.note != TrackerNoteOff;
    bool restart = hasNote && !tonePorta;
    // A new note picks its sample; a tone portamento's glides on the one playing.
    if (restart && c.xm)
        ch.sample = sampleFor(c, ch.instrument, in.note);
    PitchScale scale = pitchScale(c, ch);
    if (tonePorta) {
        // 300 and 5xy go on at the speed of the last tone portamento.
        if (in.effect == 3 && in.parameter != 0)
            ch.tonePortaSpeed = in.parameter;
        ChannelPitch slid = ch.pitch;
        if (hasNote)
            aim_at(slid, scale, in.note);
        const SlideData porta = slide_row(slid, scale, rowSlide(c, SlideWay::Toward, ch.tonePortaSpeed));
        // The key map may give the note another sample than the one the
        // portamento glides on: the tracker then slides at its fastest.
        if (porta.noteNearer && hasNote && (!c.xm || sampleFor(c, ch.instrument, in.note) == ch.sample)) {
            // The module is there within the row, the tracker would be rows
            // late: its note, started at once, comes nearer.
            restart = true;
            out.effect = TrackerEffectNone;
            out.data = 0;
            if (c.xm) {
                ch.sample = sampleFor(c, ch.instrument, in.note);
                scale = pitchScale(c, ch);
            }
        } else {
            ch.pitch = slid;
            out.effect = TrackerEffectTonePorta;
            out.data = dataOf(c, porta);
        }
    }
    if (restart) {
        // A note without an instrument plays the channel's instrument.
        if (in.instrument == 0 && ch.instrument != 0) {
            const int wave = waveOf(c, ch.instrument);
            if (wave != 0 && wave != ch.voiceWave)
                out.wave = static_cast<std::uint8_t>(wave);
        }
        if (out.wave != 0)
            ch.voiceWave = out.wave;
        ch.sounding = true;
        start_note(ch.pitch, scale, in.note);
    } else if (out.note == TrackerNoteOff) {
        ch.sounding = false;
    }
    bool setsVolume = false;
    if (in.volume >= 0x10 && in.volume <= 0x50) {
        ch.volume = in.volume - 0x10;
        setsVolume = true;
    }

    int slide = 0;
    bool trackerSlides = false;
    bool cut = false;
    switch (in.effect) {
    case 1:
        out.effect = TrackerEffectPortaUp;
        out.data = dataOf(c, slide_row(ch.pitch, scale,
                                       rowSlide(c, SlideWay::PeriodDown, remembered(c, ch.portaUp, in.parameter))));
        break;
    case 2:
        out.effect = TrackerEffectPortaDown;
        out.data = dataOf(c, slide_row(ch.pitch, scale,
                                       rowSlide(c, SlideWay::PeriodUp, remembered(c, ch.portaDown, in.parameter))));
        break;
    case 4:
        // 4x0 and 40y keep the other half, 400 both.
        if (x != 0)
            ch.vibrato = (ch.vibrato & 0x0F) | (x << 4);
        if (y != 0)
            ch.vibrato = (ch.vibrato & 0xF0) | y;
        out.data = static_cast<std::uint8_t>(vibrato_data(ch.pitch, scale, ch.vibrato, rowSlide(c, SlideWay::Toward, 0)));
        break;
    case 5:
        slide = slidePerTick(remembered(c, ch.volumeSlide, in.parameter));
        break;
    case 6:
        // The effect column keeps the vibrato; the volume follows row by row.
        if (ch.vibrato != 0) {
            out.effect = TrackerEffectVibrato;
            out.data = static_cast<std::uint8_t>(vibrato_data(ch.pitch, scale, ch.vibrato, rowSlide(c, SlideWay::Toward, 0)));
        }
        slide = slidePerTick(remembered(c, ch.volumeSlide, in.parameter));
        break;
    case 9:
        // Only a note that starts takes the offset (see sampleOffset): a row
        // without one leaves the effect column to a slide that catches up.
        if (!hasNote) {
            out.effect = TrackerEffectNone;
            out.data = 0;
        }
        break;
    case 10:
        slide = slidePerTick(remembered(c, ch.volumeSlide, in.parameter));
        trackerSlides = true;
        break;
    case 12:
        ch.volume = std::min(in.parameter, kModuleFullVolume);
        setsVolume = true;
        break;
    case 14:
        if (x == 10) {
            ch.volume = std::min(ch.volume + remembered(c, ch.fineVolumeUp, y), kModuleFullVolume);
            setsVolume = true;
        } else if (x == 11) {
            ch.volume = std::max(ch.volume - remembered(c, ch.fineVolumeDown, y), 0);
            setsVolume = true;
        } else if (x == 12) {
            cut = y > 0 && y < play.rowSpeed;
        }
        // Past speed 15 the tracker's subticks are longer than the module's ticks.
        if (x == 12 || x == 13)
            out.data = static_cast<std::uint8_t>(trackerSubtick(play, y));
        break;
    // XM effects past 15: global volume and its slide, key off at a tick,
    // multi retrig (its volume change is not kept).
    case 16:
        if (c.xm) {
            c.play.globalVolume = std::min(in.parameter, kModuleFullVolume);
            write_master_volume(c, c.play.globalVolume);
        }
        break;
    case 17:
        if (c.xm) {
            const int perTick = slidePerTick(remembered(c, c.play.globalSlide, in.parameter));
            const int ticks = std::max(play.rowSpeed - 1, 0) * (1 + play.rowDelay);
            c.play.globalVolume = std::clamp(c.play.globalVolume + perTick * ticks, 0, kModuleFullVolume);
            write_master_volume(c, c.play.globalVolume);
        }
        break;
    case 20:
        if (c.xm && in.parameter < play.rowSpeed) {
            if (in.parameter == 0 && !hasNote) {
                out.note = TrackerNoteOff;
            } else if (in.parameter > 0) {
                out.effect = TrackerEffectNoteCut;
                out.data = static_cast<std::uint8_t>(trackerSubtick(play, in.parameter));
            }
            cut = in.parameter > 0 || !hasNote;
        }
        break;
    case 27:
        if (c.xm) {
            if (in.parameter != 0)
                ch.retrig = in.parameter;
            if ((ch.retrig & 0x0F) != 0) {
                out.effect = TrackerEffectRetrig;
                out.data = static_cast<std::uint8_t>(trackerSubtick(play, ch.retrig & 0x0F));
            }
        }
        break;
    default:
        break;
    }
    const int subticks = rowSlide(c, SlideWay::Toward, 0).subticks;
    if (out.effect == TrackerEffectVibrato) {
        if (!restart)
            restart = centreVibrato(c, ch, scale, out);
        if (out.effect == TrackerEffectVibrato)
            vibrato_row(ch.pitch, out.data, subticks + 1);
    } else if (out.effect == TrackerEffectNone && !restart && ch.sounding && out.note != TrackerNoteOff &&
               !movesPitch(in)) {
        // The tracker goes on where a slide it could not follow has ended.
        SlideWay way = SlideWay::Toward;
        const SlideData caught = catch_up(ch.pitch, scale, subticks, way);
        if (caught.data > 0) {
            out.effect = slideEffect(way);
            out.data = dataOf(c, caught);
        }
    }

    // The volume byte where the tracker would hold another volume than the
    // module's at the row's start.
    const int needed = trackerLevel(ch.volume);
    const int holds = restart ? kTrackerUnity : ch.trackerVolume;
    if (setsVolume || (holds >= 0 && holds != needed && (restart || ch.sounding)))
        out.volume = static_cast<std::uint8_t>(needed);
    ch.trackerVolume = out.volume != TrackerVolumeNone ? out.volume : holds;

    // The row's slide, at every tick but its first.
    const int ticks = std::max(play.rowSpeed - 1, 0) * (1 + play.rowDelay);
    const int moduleEnd = std::clamp(ch.volume + slide * ticks, 0, kModuleFullVolume);
    if (trackerSlides) {
        const int subticks = std::clamp(play.rowSubdiv, 1, kTrackerMostSubticks) - 1;
        const double wanted =
            volumeSlideData(std::abs(slide), slideTicksPerSubtick(play.rowSpeed, play.rowDelay, play.rowSubdiv));
        int data = static_cast<int>(std::min<long>(std::lround(wanted), TrackerDataHighest));
        const int start = ch.trackerVolume >= 0 ? ch.trackerVolume : needed;
        // The module's slide up stops at its full volume, the tracker's
        // only at its highest. A slide of the module's fastest rate still
        // fits the data byte.
        const int full = trackerLevel(kModuleFullVolume);
        if (slide > 0 && subticks > 0 && start + data * subticks > full)
            data = std::max(0, (full - start) / subticks);
        out.effect = slide > 0 ? TrackerEffectVolslideUp : TrackerEffectVolslideDown;
        out.data = static_cast<std::uint8_t>(data);
        if (ch.trackerVolume >= 0)
            ch.trackerVolume = std::clamp(start + (slide > 0 ? data : -data) * subticks, 0, kTrackerHighestVolume);
    }
    // A tone portamento's note does not start again in the module, also
    // where the tracker plays it at once.
    if (in.effect == 9)
        sampleOffset(c, ch, in.parameter, hasNote && !tonePorta, out);
    ch.volume = moduleEnd;
    if (cut) {
        ch.volume = 0;
        ch.sounding = false;
    }
}

void keep_channel_pitch(Conversion& c) {
    ModuleChannel* at = channelAt(c);
    if (at == nullptr || c.pass != 1 || c.counting || c.alternateGenerator())
        return;
    ModuleChannel& ch = *at;
    if (!ch.sounding || ch.machine < 1 || ch.machine >= static_cast<int>(c.machines.size()))
        return;
    SlideWay way = SlideWay::Toward;
    const SlideData caught = catch_up(ch.pitch, pitchScale(c, ch), rowSlide(c, way, 0).subticks, way);
    if (caught.data == 0)
        return;
    const int machine = c.curMachine, track = c.curTrack;
    c.curMachine = ch.machine;
    c.curTrack = ch.track;
    put_pattern_effect(c, slideEffect(way), dataOf(c, caught));
    c.machines[static_cast<std::size_t>(ch.machine)].used[static_cast<std::size_t>(c.curPattern)] = 1;
    c.curMachine = machine;
    c.curTrack = track;
}

void keep_channel_volume(Conversion& c) {
    ModuleChannel* at = channelAt(c);
    if (at == nullptr || c.pass != 1 || c.counting)
        return;
    ModuleChannel& ch = *at;
    if (!ch.sounding || ch.trackerVolume < 0 || ch.machine < 1 ||
        ch.machine >= static_cast<int>(c.machines.size()))
        return;
    const int needed = trackerLevel(ch.volume);
    if (needed == ch.trackerVolume)
        return;
    ch.trackerVolume = needed;
    const int machine = c.curMachine, track = c.curTrack;
    c.curMachine = ch.machine;
    c.curTrack = ch.track;
    put_pattern_cell(c, TrackerNoteNone, 0, static_cast<std::uint8_t>(needed), 0, 0);
    c.machines[static_cast<std::size_t>(ch.machine)].used[static_cast<std::size_t>(c.curPattern)] = 1;
    c.curMachine = machine;
    c.curTrack = track;
}

} // namespace m2quom
