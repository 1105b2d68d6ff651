#include "core/convert/CellTranslate.h"

#include "core/convert/ChannelCell.h"

#include "core/convert/ModelSetUp.h"
#include "core/convert/ModuleChannels.h"
#include "core/convert/ModuleReader.h"
#include "core/convert/PatternCells.h"
#include "core/convert/RowTiming.h"
#include "core/convert/TrackerCodes.h"

#include <algorithm>

namespace m2quom {

namespace {

void speedAndTempo(Conversion& c, int v) {
    if (v < 32) {
        c.speed = v;
        if (!c.alternateGenerator() && c.machines.size() > 1)
            write_subdiv(c, v);
        if (v != 0)
            c.tempo = c.bpm * 6.0 / v;
    } else {
        c.bpm = v;
        if (c.speed != 0)
            c.tempo = v * 6.0 / c.speed;
    }
    // The row's end writes the master's tempo (see RowTiming.h).
}

void warnPlace(Conversion& c) {
    c.ctx.log.force = 1;
    c.ctx.log.printf("\n(pattern: %x track: %x line: %x)", c.curPattern, c.curChannel, c.curRow);
}

// The row a pattern break goes to: MOD and XM write it as two decimal
// digits, D20 being row 20.
int breakTargetRow(int parameter) { return 10 * (parameter >> 4) + (parameter & 0x0F); }

// Whether the cell's row is played by the playing being converted: rows
// from where it is entered to the one that cuts it.
bool playedHere(const Conversion& c) {
    return c.curRow >= c.playedFrom && (c.playCut < 0 || c.playCut == c.curRow);
}

// A pattern's first conversion says when its file holds a break after the
// one that cuts it; the playing that meets the second first takes it.
void tellSecondBreak(Conversion& c) {
    ConvPattern& here = c.patterns[static_cast<std::size_t>(c.curPattern)];
    if (c.replaying)
        return;
    if (here.playedRows == here.rows) {
        here.playedRows = c.curRow + 1;
    } else if (here.playedRows != c.curRow + 1) {
        c.ctx.log.force = 1;
        c.ctx.log.printf("\nWarning: only one pattern break in pattern allowed, previous was on line %x!",
                         here.playedRows - 1);
        warnPlace(c);
    }
}

// A break met in a played row cuts the playing after its row and starts the
// entry played next at the row it names (the first break of a row counts).
// A break in a row the song does not play changes nothing.
void patternBreak(Conversion& c, int parameter) {
    tellSecondBreak(c);
    if (!playedHere(c))
        return;
    c.playCut = c.curRow;
    if (c.playBreakTo < 0)
        c.playBreakTo = breakTargetRow(parameter);
}

// A position jump cuts the playing as a break does; the song goes on at the
// order entry it names (see PlayOrder.h), at the row of a break beside it.
void positionJump(Conversion& c, int parameter) {
    if (!c.replaying) {
        ConvPattern& here = c.patterns[static_cast<std::size_t>(c.curPattern)];
        if (here.playedRows == here.rows)
            here.playedRows = c.curRow + 1;
    }
    if (!playedHere(c))
        return;
    c.playCut = c.curRow;
    if (c.playJump < 0)
        c.playJump = parameter;
}

// One machine per instrument: the instrument the channel first plays in the
// song up to the current pattern, from the counting read's table.
int instrumentFromOrder(const Conversion& c) {
    int kept = 0;
    const std::size_t channels = static_cast<std::size_t>(c.channels);
    for (int e = 0; e < c.songLength; ++e) {
        const int p = c.orders[static_cast<std::size_t>(e)].pattern;
        if (p >= kMaxConvPatterns || p >= c.patternCount || p < 0)
            continue;
        if (p == c.curPattern && kept != 0)
            return kept;
        const int i = c.channelInstrument[static_cast<std::size_t>(p) * channels + static_cast<std::size_t>(c.curChannel)];
        if (i != 0)
            kept = i;
    }
    return kept;
}

// Chooses machine and track for one machine per instrument; false when the
// cell has no place.
bool placeByInstrument(Conversion& c, int note, int instrument, int volume, int effect, int parameter) {
    RunLog& log = c.ctx.log;
    const std::size_t ch = static_cast<std::size_t>(c.curChannel);
    int& current = c.currentInstrument[ch];
    int& previous = c.previousInstrument[ch];
    if (current == 0 || previous == 0) {
        const int taken = instrumentFromOrder(c);
        if (taken != 0) {
            if (current == 0)
                current = taken;
            if (previous == 0)
                previous = taken + 1;
        }
    }
    const int p = previous - 1;
    if (p >= 1 && p <= c.instrumentCount) {
        const ConvInstrument& was = c.instruments[static_cast<std::size_t>(p - 1)];
        if (was.machine >= 1 && was.machine < c.machineCount && ch < was.channelMap.size() && was.channelMap[ch] != 0) {
            const int machine = c.curMachine, track = c.curTrack;
            c.curMachine = was.machine;
            c.curTrack = was.channelMap[ch] - 1;
            put_pattern_cell(c, TrackerNoteOff, 0, TrackerVolumeNone, 0, 0);
            c.machines[static_cast<std::size_t>(was.machine)].used[static_cast<std::size_t>(c.curPattern)] = 1;
            c.curMachine = machine;
            c.curTrack = track;
        }
    }
    if (current == 0 || current > c.instrumentCount) {
        log.force = 2;
        log.printf("\nWarning: No instrument mapped (%x %x %x %x %x)", note, instrument, volume, effect, parameter);
        log.printf("\n(pattern: %x track: %x line: %x)", c.curPattern, c.curChannel, c.curRow);
        c.curMachine = 1;
        return false;
    }
    const ConvInstrument& ins = c.instruments[static_cast<std::size_t>(current - 1)];
    if (ins.machine < 1 || ins.machine >= c.machineCount) {
        log.force = 1;
        log.printf("Wrong machine: %d!!", ins.machine);
        return false;
    }
    c.curMachine = ins.machine;
    const int track = ch < ins.channelMap.size() ? ins.channelMap[ch] - 1 : -1;
    if (track < 0 || track >= c.machines[static_cast<std::size_t>(ins.machine)].tracks)
        c.fatal("Wrong track!!");
    c.curTrack = track;
    return true;
}

} // namespace

void translate_cell(Conversion& c, int note, int instrument, int volume, int effect, int parameter) {
    RunLog& log = c.ctx.log;
    if (c.pass == 0 && !c.counting)
        return;
    if (note == 0 && instrument == 0 && volume == 0 && effect == 0 && parameter == 0) {
        if (c.options.dolist)
            log.printf("\n");
        keep_channel_volume(c);
        keep_channel_pitch(c);
        return;
    }
    const bool split = c.options.dotsplit == 2;
    const std::size_t ch = static_cast<std::size_t>(c.curChannel);
    if (split && c.pass == 1 && c.curRow == 0)
        c.currentInstrument[ch] = 0;
    std::uint8_t outNote = TrackerNoteNone, wave = 0, vol = TrackerVolumeNone, fx = 0, data = 0;
    if (instrument >= 1 && instrument <= c.instrumentCount) {
        ConvInstrument& ins = c.instruments[static_cast<std::size_t>(instrument - 1)];
        if (split && c.counting) {
            if (ch < ins.channelMap.size())
                ins.channelMap[ch] = 1;
            c.channelInstrument[static_cast<std::size_t>(c.curPattern) * static_cast<std::size_t>(c.channels) + ch] =
                static_cast<std::uint8_t>(instrument);
            return;
        }
        if (split && instrument != c.currentInstrument[ch]) {
            c.previousInstrument[ch] = c.currentInstrument[ch] + 1;
            c.currentInstrument[ch] = instrument;
        }
        wave = ins.sampleCount > 0 ? static_cast<std::uint8_t>(ins.waveNumber) : 0;
    }
    if (c.counting)
        return;
    bool dropped = false;
    if (split) {
        dropped = !placeByInstrument(c, note, instrument, volume, effect, parameter);
        if (!dropped && c.curMachine < 1)
            return;
    }
    if (note == 97)
        outNote = TrackerNoteOff;
    else if (note != 0)
        outNote = pitch_to_note(note, c.pitchMode, c.options.transpo);
    if (volume >= 0x10 && volume <= 0x50)
        vol = static_cast<std::uint8_t>(2 * (volume - 0x10));

    const bool verbose = c.options.verbose != 0;
    auto say = [&](const char* text) {
        if (verbose)
            log.printf("%s", text);
    };
    const int x = parameter >> 4, y = parameter & 0x0F;
    switch (effect) {
    case 0:
        if (parameter != 0)
            say(" Arpeggio?");
        break;
    // The channel's own effects (slides and volumes) are made below.
    case 1: say(" PortaUp"); break;
    case 2: say(" PortaDown"); break;
    case 3: say(" TonePorta"); break;
    // The channel gives the data from its memory (see follow_cell).
    case 4:
        say(" Vibrato");
        fx = TrackerEffectVibrato;
        data = static_cast<std::uint8_t>(std::min(parameter, TrackerDataHighest));
        break;
    case 5: say(" Pitch+VolSlide"); break;
    case 6: say(" Vibrat+VolSlide"); break;
    case 7: say(" Tremolo"); break;
    case 8: say(" XM-Panning"); break;
    case 9:
        say(" SampleOffset");
        fx = TrackerEffectWaveOffset;
        data = static_cast<std::uint8_t>(std::min(parameter, TrackerDataHighest));
        break;
    case 10: say(" VolumeSlide"); break;
    case 11:
        say(" PositionJump");
        positionJump(c, parameter);
        break;
    case 12: say(" SetVolume"); break;
    case 13:
        say(" Patternbreak");
        patternBreak(c, parameter);
        break;
    case 14: {
        static const char* const names[16] = {" SetFilter", " FineSlideUp", " FineSlideDown", " GlissandoControl",
                                              " SetVibratoWaveform", " SetFinetune", " JumptoLoop",
                                              " SetTremoloWaveform", " NOTUSED", " RetrigNote",
                                              " FineVolumeSlideUp", " FineVolumeSlideDown", " NoteCut", " Notedelay",
                                              " PatternDelay", " InvertLoop"};
        say(names[x]);
        const std::uint8_t codes[16] = {0, 0, 0, 0, 0, TrackerEffectDetune, 0, 0, 0, TrackerEffectRetrig, 0, 0,
                                        TrackerEffectNoteCut, TrackerEffectNoteDelay, 0, 0};
        if (codes[x] != 0) {
            fx = codes[x];
            data = static_cast<std::uint8_t>(y);
        }
        break;
    }
    case 15:
        say(parameter < 32 ? " SetSpeed" : " SetBPM");
        speedAndTempo(c, parameter);
        break;
    default:
        break;
    }
    if (!dropped) {
        TrackerBytes bytes{outNote, wave, vol, fx, data};
        follow_cell(c, RowCell{note, instrument, volume, effect, parameter}, bytes);
        outNote = bytes.note;
        wave = bytes.wave;
        vol = bytes.volume;
        fx = bytes.effect;
        data = bytes.data;
    }
    if (verbose)
        log.printf("-->");
    if (c.options.dolist)
        log.printf(" %2x %2x %2x %2x %2x\n", outNote, wave, vol, fx, data);
    if (dropped)
        return;
    // A volume alone plays too: a C00 silences its channel.
    if (outNote != 0 || wave != 0 || vol != TrackerVolumeNone || fx != 0 || data != 0)
        if (c.curMachine >= 0 && c.curMachine < static_cast<int>(c.machines.size()))
            c.machines[static_cast<std::size_t>(c.curMachine)].used[static_cast<std::size_t>(c.curPattern)] = 1;
    put_pattern_cell(c, outNote, wave, vol, fx, data);
}

} // namespace m2quom
