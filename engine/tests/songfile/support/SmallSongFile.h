// A small valid song file put together from its sections, for tests that
// change one field of it: the master and a synth connected to it, one
// wave, one pattern, one sequence track, info text and samples.
#pragma once

#include "support/SongFileTestKit.h"

namespace sftest {

inline Bytes MasterEntry(unsigned kind = 0)
{
    return ByteBuilder().Name("Master").U8(kind).F32(0).F32(0).U32(0).U16(0).U16(0).U16(0x7D).U8(4).U16(0).bytes;
}

inline Bytes SynthEntry(const std::string& type = "Synth", unsigned tracks = 1, unsigned kind = 1)
{
    ByteBuilder b;
    b.Name("S").U8(kind).Name(type).F32(0.5f).F32(-0.5f);
    b.U32(3).U8(2).U8(7).U8(8);                                   // the synth's block: 2 bytes
    b.U16(2).Name("Voices").U32(9).Name("Detune").U32(0xFFFFFFD8);  // 9 and -40
    b.U8(0).U8(1).U8(0x40).U16(0x1234);                           // global state
    b.U16(tracks);
    for (unsigned t = 0; t < tracks; ++t)
        b.U8(0).U8(static_cast<uint8_t>(t));
    return b.bytes;
}

inline Bytes LayerRecord(int32_t count, int32_t loopStart, int32_t loopEnd, int32_t rate = 44100)
{
    return ByteBuilder()
        .U32(static_cast<uint32_t>(count))
        .U32(static_cast<uint32_t>(loopStart))
        .U32(static_cast<uint32_t>(loopEnd))
        .U32(static_cast<uint32_t>(rate))
        .U8(0x41)
        .bytes;
}

inline Bytes WaveHeader(const Bytes& layer = LayerRecord(3, 0, 3))
{
    return ByteBuilder().Name("f.wav").Name("w").F32(1.0f).U8(0).U8(1).Raw(layer).bytes;
}

inline Bytes Track(unsigned machine, unsigned width, uint32_t position, unsigned value, unsigned valueWidth = 1)
{
    ByteBuilder b;
    b.U16(machine).U32(1).U8(width).U8(valueWidth);
    for (unsigned i = 0; i < width; ++i)
        b.U8(position >> (8 * i) & 0xFF);
    return b.U8(value).bytes;
}

struct Parts {
    Bytes mach = ByteBuilder().U16(2).Raw(MasterEntry()).Raw(SynthEntry()).bytes;
    Bytes conn = ByteBuilder().U16(1).U16(1).U16(0).U16(16384).U16(16384).bytes;
    Bytes wavt = ByteBuilder().U16(1).U16(0).Raw(WaveHeader()).bytes;
    Bytes patt = ByteBuilder()
                     .U16(0).U16(0)                                      // the master
                     .U16(1).U16(1).Name("p").U16(2)                     // the synth: one pattern, 2 rows
                     .Raw(Bytes(10, 0x11)).Raw(Bytes(4, 0x22))           // global rows, track rows
                     .bytes;
    Bytes sequ = ByteBuilder().U32(16).U32(0).U32(16).U16(1).Raw(Track(1, 1, 3, 16)).bytes;
    Bytes blah = ByteBuilder().U32(2).U8('h').U8('i').bytes;
    Bytes wave = ByteBuilder().U16(1).U16(0).U8(0).U32(6).U16(1).U16(2).U16(3).bytes;

    bool withWaveSection = true;  // false: a song without its samples

    Bytes File() const
    {
        std::vector<std::pair<std::string, Bytes>> sections = {{"MACH", mach}, {"CONN", conn}, {"WAVT", wavt},
                                                               {"PATT", patt}, {"SEQU", sequ}, {"BLAH", blah}};
        if (withWaveSection)
            sections.emplace_back("WAVE", wave);
        return Container(sections);
    }
};

}  // namespace sftest
