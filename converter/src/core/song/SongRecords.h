// The sections of a song file as the song reader hands them to a merge:
// each field as the file holds it, so that writing a record back gives the
// bytes it was read from.
#pragma once

#include "core/song/SongFormat.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace m2quom {

struct MachineRecord {
    std::string name;
    std::uint8_t type = 0;
    std::string library; // not stored for the master
    float x = 0.0f;
    float y = 0.0f;
    std::vector<std::uint8_t> data;
    std::vector<std::pair<std::string, std::uint32_t>> attributes;
    std::vector<std::uint8_t> state;      // the global state row
    std::uint16_t tracks = 0;
    std::vector<std::uint8_t> trackState; // tracks rows, one after the other
};

// "MACH": walked machine by machine with the catalogue, or else the bytes
// after the count (and, when asked, after the master's entry) as they are.
struct MachineSection {
    int count = 0;
    bool walked = false;
    std::vector<MachineRecord> machines;
    std::vector<std::uint8_t> raw;
};

struct ConnectionRecord {
    std::uint16_t source = 0;
    std::uint16_t destination = 0;
    std::uint16_t amp = 0;
    std::uint16_t pan = 0;
};

// One "WAVT" entry: its slot and the bytes after it, with where each
// layer's sample rate lies in them.
struct WaveHeaderRecord {
    std::uint16_t slot = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> layerRates;
};

struct InputColumnRecord {
    std::uint16_t source = 0;
    std::vector<std::uint8_t> cells; // rows of amp and pan, u16 each
};

struct PatternRecord {
    std::string name;
    std::uint16_t rows = 0;
    std::vector<InputColumnRecord> inputs;
    std::vector<std::uint8_t> global; // rows global rows
    std::vector<std::uint8_t> tracks; // each track's rows, track after track
};

struct MachinePatterns {
    std::uint16_t tracks = 0;
    std::vector<PatternRecord> patterns;
};

// "PATT": walked machine by machine with the catalogue, or else its bytes
// (after the master's block, when asked) as they are.
struct PatternSection {
    bool walked = false;
    std::vector<MachinePatterns> machines;
    std::vector<std::uint8_t> raw;
};

struct SequenceEvent {
    std::uint32_t position = 0;
    std::uint16_t value = 0;
};

struct SequenceTrackRecord {
    std::uint16_t machine = 0;
    std::uint8_t positionBytes = 0; // 0 when the track has no events
    std::uint8_t valueBytes = 0;
    std::vector<SequenceEvent> events;
};

struct SequenceSection {
    std::uint32_t songEnd = 0;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;
    std::vector<SequenceTrackRecord> tracks;
};

// The head of one "WAVE" entry; its bytes follow in the file.
struct WaveDataHead {
    std::uint16_t slot = 0;
    std::uint8_t kind = 0;
    std::uint32_t bytes = 0;
};

} // namespace m2quom
