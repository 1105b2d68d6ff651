// In-process machine types and helpers for song file tests: a generator
// whose rows hold every parameter type (a word at an odd offset, State and
// plain values, a no-value of -1), attributes and a saved block of its own;
// an effect; the real master; a recording user interface; and byte helpers.
#pragma once

#include "graph/MachineType.h"
#include "graph/MasterMachine.h"
#include "hostmachine/HostMachine.h"
#include "song/SectionFile.h"
#include "song/Song.h"
#include "songfile/SongDocumentIo.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sftest {

// Globals: Note (plain), Switch (State), Byte (State), Word (State, offset 3).
// Tracks: Note (plain), Byte (State, no-value -1).
inline const CParamDesc gNote{ParamTypeNote, "Note", "", 1, 0x9C, 0, 0, 0};
// The four globals take 1 + 1 + 1 + 2 = 5 bytes, which is SynthGlobalBytes, and their defaults (0,
// 1, 0x40, 0x1234) are the global state SynthEntry writes. The two track parameters take 1 + 1 = 2
// bytes, which is SynthTrackBytes.
inline const CParamDesc gSwitch{ParamTypeSwitch, "On", "", 0, 1, 255, ParamFlagState, 1};
inline const CParamDesc gByte{ParamTypeByte, "Cutoff", "", 0, 254, 255, ParamFlagState, 0x40};
inline const CParamDesc gWord{ParamTypeWord, "Length", "", 0, 0xFFFE, 0xFFFF, ParamFlagState, 0x1234};
inline const CParamDesc tNote{ParamTypeNote, "Note", "", 1, 0x9C, 0, 0, 0};
inline const CParamDesc tLevel{ParamTypeByte, "Level", "", 0, 200, -1, ParamFlagState, 100};
// Globals first, then track parameters, in the order their bytes lie in a row.
inline const CParamDesc* const synthParams[] = {&gNote, &gSwitch, &gByte, &gWord, &tNote, &tLevel};
inline const CAttributeDesc aVoices{"Voices", 1, 16, 4};
inline const CAttributeDesc aDetune{"Detune", -40, 40, 0};
inline const CAttributeDesc* const synthAttributes[] = {&aVoices, &aDetune};
constexpr int SynthGlobalBytes = 5;
constexpr int SynthTrackBytes = 2;
// Sizes the track buffer: 8 tracks of 2 bytes give the 16 bytes of SynthPlugin::tracks.
constexpr int SynthMaxTracks = 8;

// The effect's only parameter, so its whole global row is one byte.
inline const CParamDesc eMix{ParamTypeByte, "Mix", "", 0, 128, 255, ParamFlagState, 64};
inline const CParamDesc* const echoParams[] = {&eMix};

// Points the plugin base's value pointers at its own arrays, so the host reads and writes
// parameter and attribute values in place in these arrays.
struct SynthPlugin : CMachinePlugin {
    uint8_t global[SynthGlobalBytes] = {};
    uint8_t tracks[SynthMaxTracks * SynthTrackBytes] = {};
    int attributes[2] = {};
    // Its own saved block: a length byte, then the bytes.
    std::vector<uint8_t> blob;
    // Counts Init calls, so a test can tell whether and how often the machine was set up.
    int inits = 0;

    SynthPlugin()
    {
        globalValues = global;
        trackValues = tracks;
        attributeValues = attributes;
    }
    // With a saved block, it reads one length byte and then that many bytes into blob. Then it
    // makes three reads of sizes -1, 2^30 and 0 into a two-byte probe. The flag is set only if
    // both marker bytes survive all three reads.
    void Init(CMachineDataReader* data) override
    {
        ++inits;
        if (data == nullptr)
            return;
        uint8_t length = 0;
        data->Read(&length, 1);
        // Sizes blob before the read so the reader has room. A length of 0 leaves blob empty, and
        // SaveData then writes nothing.
        blob.assign(length, 0);
        data->Read(blob.data(), length);
        // Reads that the block cannot hold copy nothing.
        uint8_t probe[2] = {0x5A, 0x5A};
        data->Read(probe, -1);
        data->Read(probe, 1 << 30);
        data->Read(probe, 0);
        readsPastBlockIgnored = probe[0] == 0x5A && probe[1] == 0x5A;
    }
    // Stays false when Init gets no block, because the early return skips the probe.
    bool readsPastBlockIgnored = false;
    // Writes the same layout Init reads: a length byte, then the bytes, so a saved synth reloads
    // with an equal blob. The length is one byte, so blob sizes above 255 wrap. The last Write
    // passes a negative length, to see how the writer handles it.
    void SaveData(CMachineDataWriter* data) override
    {
        if (blob.empty())
            return;
        const auto length = static_cast<uint8_t>(blob.size());
        data->Write(&length, 1);
        data->Write(blob.data(), length);
        data->Write(blob.data(), -5);
    }
};

// One global byte, matching eMix, and no tracks or attributes.
struct EchoPlugin : CMachinePlugin {
    uint8_t global[1] = {};
    EchoPlugin() { globalValues = global; }
};

// Creator for the type tables: each call returns a new plugin of type T through its base pointer.
template <typename T>
CMachinePlugin* Create()
{
    return new T;
}

struct Types : CMachineTypeFinder {
    // The 4 and 2 line up with the four global and two track entries of synthParams, and the
    // following 2 with the two synthAttributes. The echo's 1 and 0 give one global and no track
    // parameters.
    CMachineDesc synthDesc{MachineKindGenerator, 12, 0, 1, SynthMaxTracks, 4, 2, synthParams, 2, synthAttributes,
                           "Synth", "Synth", "Tests", nullptr};
    CMachineDesc echoDesc{MachineKindEffect, 12, 0, 0, 0, 1, 0, echoParams, 0, nullptr, "Echo", "Echo", "Tests",
                          nullptr};
    // Named "Synth", which is the type name SynthEntry writes by default.
    CMachineType synth{MachineKindGenerator, "Synth", nullptr, &synthDesc, &Create<SynthPlugin>};
    CMachineType echo{MachineKindEffect, "Echo", nullptr, &echoDesc, &Create<EchoPlugin>};

    const CMachineType* FindMachineType(std::string_view name) const override
    {
        // Names must match in length and in every character, ignoring case, so "synth" finds the
        // synth type but "Synth2" finds nothing.
        for (const CMachineType* type : {&MasterMachineType(), &synth, &echo}) {
            if (type->name.size() == name.size() &&
                std::equal(name.begin(), name.end(), type->name.begin(),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
                return type;
        }
        // Unknown names find no type, so a song naming another machine type cannot be built from
        // this finder.
        return nullptr;
    }
};

// Keeps every user interface call. waitCursor adds 1 for on and subtracts 1 for off, so balanced
// calls end at 0. progress stores "open:" plus the caption, then each text, then "close".
struct RecordingUi : CSongFileUi {
    std::vector<std::string> messages;
    std::vector<std::string> progress;  // captions and texts in their order
    std::string title;
    int waitCursor = 0;

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void SetWaitCursor(bool on) override { waitCursor += on ? 1 : -1; }
    void SetTitle(const std::string& t) override { title = t; }
    void OpenProgress(const std::string& caption) override { progress.push_back("open:" + caption); }
    void SetProgressText(const std::string& text) override { progress.push_back(text); }
    void CloseProgress() override { progress.push_back("close"); }
};

// Builds a song on this file's types and starts a new document. Master takes the song's first
// machine.
struct Song {
    Types types;
    CSong song{&types};
    Song() { song.OnNewDocument(); }
    CHostMachine* Master() { return song.Machines().front(); }
};

using Bytes = std::vector<uint8_t>;

// Reads the whole file. A file that cannot be opened gives empty bytes.
inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Truncates first, so an existing file is fully replaced.
inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A scratch folder for one test, removed with it.
struct TempDir {
    std::string path;
    TempDir()
    {
        // mkdtemp replaces the trailing X's in this buffer and creates the folder.
        char name[] = "/tmp/quom-songfile-XXXXXX";
        path = mkdtemp(name);
    }
    // Removes the folder and everything written into it.
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string File(const std::string& name) const { return path + "/" + name; }
};

// Little-endian byte building for expected files.
struct ByteBuilder {
    Bytes bytes;
    ByteBuilder& U8(unsigned v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // Low byte first: 0x1234 gives 0x34 then 0x12.
    ByteBuilder& U16(unsigned v) { return U8(v & 0xFF).U8(v >> 8 & 0xFF); }
    ByteBuilder& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    // Writes the float's bit pattern: 1.0f is 0x3F800000, written as 00 00 80 3F.
    ByteBuilder& F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    // Writes the characters with a zero terminator, so a one-letter name takes two bytes.
    ByteBuilder& Name(const std::string& s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return U8(0);
    }
    ByteBuilder& Raw(const Bytes& b)
    {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
};

// A whole container from sections in their order.
inline Bytes Container(const std::vector<std::pair<std::string, Bytes>>& sections)
{
    ByteBuilder header;
    header.U8('Q').U8('u').U8('o').U8('m').U32(static_cast<uint32_t>(sections.size()));
    // The header is 4 magic bytes, a 4-byte count and 31 directory entries of 12 bytes: 8 + 372 =
    // 380. So the first section starts at 380, and each following one starts where the previous
    // one ends.
    uint32_t offset = 380;
    for (int i = 0; i < 31; ++i) {
        if (i < static_cast<int>(sections.size())) {
            // Each id must be exactly four characters, or the 12-byte entries fall out of line.
            for (char c : sections[i].first)
                header.U8(static_cast<uint8_t>(c));
            header.U32(offset).U32(static_cast<uint32_t>(sections[i].second.size()));
            offset += static_cast<uint32_t>(sections[i].second.size());
        } else {
            header.U32(0).U32(0).U32(0);
        }
    }
    // Section data goes in the same order as the directory, so the offsets just computed point to
    // it.
    for (const auto& section : sections)
        header.Raw(section.second);
    return header.bytes;
}

// The sections of a container (which must be valid), in directory order.
inline std::vector<std::pair<std::string, Bytes>> Sections(const Bytes& file)
{
    CSectionFile reader;
    std::vector<std::pair<std::string, Bytes>> out;
    // An unreadable container gives no sections rather than failing.
    if (!reader.OpenMemory(file.data(), file.size()))
        return out;
    for (uint32_t i = 0; i < reader.SectionCount(); ++i) {
        const CSectionEntry& e = reader.Entry(static_cast<int>(i));
        out.emplace_back(std::string(e.id, 4), Bytes(file.begin() + e.offset, file.begin() + e.offset + e.size));
    }
    return out;
}

// Returns the first section with this id. A missing section and an empty one both give empty
// bytes.
inline Bytes SectionOf(const Bytes& file, const std::string& id)
{
    for (auto& [name, bytes] : Sections(file))
        if (name == id)
            return bytes;
    return {};
}

// Loads container bytes into the song as the document does after NewSong.
inline bool LoadBytes(CSong& song, const Bytes& file, RecordingUi& ui)
{
    CSectionFile reader;
    // On a bad container, it shows the reader's message and leaves the song untouched.
    if (!reader.OpenMemory(file.data(), file.size())) {
        ui.ShowMessage(reader.Message());
        return false;
    }
    // Sections load only if NewSong succeeded first.
    return song.NewSong() && LoadSongSections(song, reader, ui);
}

}  // namespace sftest
