// Reads back the container of a song file: its header, its directory and
// the first counts of its sections, checking that they fit the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Parses the whole container in the constructor and records what it finds in sections and problem.
// It keeps a reference to the byte vector, so that vector must outlive the view.
struct SongFileView {
    struct Section {
        std::string id;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    std::vector<Section> sections;
    // Later checks overwrite earlier ones in the loop, so problem holds the last fault the
    // directory walk met.
    std::string problem; // empty when the container is sound

    explicit SongFileView(const std::vector<std::uint8_t>& b) : bytes(b) {
        // The header is 380 bytes: 4 bytes of tag, a 4-byte section count, then 31 directory
        // entries of 12 bytes each (8 + 31 * 12 = 380).
        if (b.size() < 380 || std::string(b.begin(), b.begin() + 4) != "Quom") {
            problem = "no header";
            return;
        }
        const std::uint32_t count = u32(4);
        if (count > 31) {
            problem = "too many sections";
            return;
        }
        // The first section must start right after the directory, and each later one right after
        // the one before.
        std::uint32_t expected = 380;
        for (std::uint32_t i = 0; i < 31; ++i) {
            // Entry i begins at 8 + 12i and holds a 4-byte id, then a little-endian offset and
            // size. For example, entry 2 is at 32, with its offset at 36 and its size at 40.
            const std::size_t at = 8 + i * 12;
            Section s{std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4), u32(at + 4),
                      u32(at + 8)};
            // Unused directory slots past count must be entirely zero bytes.
            if (i >= count) {
                if (s.id != std::string(4, '\0') || s.offset != 0 || s.size != 0)
                    problem = "directory padding is not zero";
                continue;
            }
            if (s.offset != expected)
                problem = "section " + s.id + " does not follow the one before";
            // Advancing from the section's own offset, even a misplaced one, means a single gap is
            // reported once and does not flag every later section. For example, offset 380 and
            // size 100 make 480 the next expected start.
            expected = s.offset + s.size;
            sections.push_back(s);
        }
        // This runs only when the directory was sound. The sections must then cover the file
        // exactly, up to its last byte.
        if (problem.empty() && expected != b.size())
            problem = "sections do not end at the end of the file";
    }
    // Returns the first section with this id, or null. The pointer lives as long as sections is
    // left unchanged.
    const Section* find(const std::string& id) const {
        for (const Section& s : sections)
            if (s.id == id)
                return &s;
        return nullptr;
    }
    std::uint16_t u16(std::size_t at) const {
        // Reads little-endian; a read that would pass the end gives 0xFFFF.
        return at + 1 < bytes.size() ? static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8) : 0xFFFF;
    }
    // Two u16 reads, low half first, so a read past the end gives 0xFFFF in each missing half
    // (0xFFFFFFFF when both are out).
    std::uint32_t u32(std::size_t at) const { return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16; }

    const std::vector<std::uint8_t>& bytes;
};

// The waves of a song file's "WAVT" section and the entries of its "WAVE"
// section, as far as they can be read.
struct WaveTableView {
    // One 17-byte layer record: four little-endian u32 values followed by a single root byte.
    struct Layer {
        std::uint32_t length = 0, loopStart = 0, loopEnd = 0, rate = 0;
        int root = 0;
    };
    struct Wave {
        int slot = 0;
        std::string file, name;
        int flags = 0;
        std::vector<Layer> layers;
    };
    struct Data {
        int slot = 0;
        std::uint32_t bytes = 0;
        // bytes counts the bytes of samples that follow the 7-byte entry header.
        std::size_t at = 0; // the first sample
    };
    std::vector<Wave> waves;
    std::vector<Data> data;
    // Set only when the WAVT walk ends exactly at that section's end and, if WAVE exists, its walk
    // also ends at WAVE's end.
    bool sound = false;

    explicit WaveTableView(const SongFileView& song) : view(song) {
        const SongFileView::Section* wavt = song.find("WAVT");
        // Without WAVT, waves and data stay empty and sound stays false.
        if (!wavt)
            return;
        std::size_t at = wavt->offset;
        const int count = song.u16(at);
        at += 2;
        for (int i = 0; i < count; ++i) {
            Wave w;
            w.slot = song.u16(at);
            at += 2;
            // text moves at past the terminating zero, so name is read from the byte after file's
            // terminator.
            w.file = text(at);
            w.name = text(at);
            // Skips four bytes that this view does not read.
            at += 4;
            w.flags = byte(at++);
            // Bit 0x80 means envelopes follow. Each is 12 bytes plus 5 per point, with the point
            // count in the low 15 bits of the u16 at offset 10. For example, 3 points take 27
            // bytes.
            if (w.flags & 0x80) {
                const int envelopes = song.u16(at);
                at += 2;
                for (int e = 0; e < envelopes; ++e) {
                    const int points = song.u16(at + 10) & 0x7FFF;
                    at += 12 + static_cast<std::size_t>(points) * 5;
                }
            }
            const int layers = byte(at++);
            for (int l = 0; l < layers; ++l) {
                w.layers.push_back({song.u32(at), song.u32(at + 4), song.u32(at + 8), song.u32(at + 12), byte(at + 16)});
                at += 17;
            }
            waves.push_back(w);
        }
        // If the walk overruns or falls short, the waves read so far are kept but WAVE is not read
        // and sound stays false.
        if (at != wavt->offset + wavt->size)
            return;
        // WAVE is optional: without it, a sound WAVT alone sets sound.
        if (const SongFileView::Section* wave = song.find("WAVE")) {
            std::size_t w = wave->offset;
            const int entries = song.u16(w);
            w += 2;
            for (int i = 0; i < entries; ++i) {
                // Entry layout: u16 slot, one unread byte, u32 byte count at +3, samples from +7.
                // An entry at 100 with 8 bytes puts the next entry at 115.
                data.push_back({song.u16(w), song.u32(w + 3), w + 7});
                w += 7 + data.back().bytes;
            }
            if (w != wave->offset + wave->size)
                return;
        }
        sound = true;
    }
    // The i-th 16-bit sample of a WAVE entry.
    std::int16_t sample(const Data& d, std::size_t i) const {
        // Samples are two bytes each, little-endian. Past the end, 0xFFFF reads as -1.
        return static_cast<std::int16_t>(view.u16(d.at + 2 * i));
    }
    // Returns the first entry with this slot, or null.
    const Data* dataOf(int slot) const {
        for (const Data& d : data)
            if (d.slot == slot)
                return &d;
        return nullptr;
    }

private:
    // Returns 0 past the end, not the 0xFFFF that u16 gives.
    int byte(std::size_t at) const { return at < view.bytes.size() ? view.bytes[at] : 0; }
    // Reads up to a zero byte and always steps over one more byte, even when the end stopped the
    // loop.
    std::string text(std::size_t& at) const {
        std::string t;
        while (at < view.bytes.size() && view.bytes[at] != 0)
            t += static_cast<char>(view.bytes[at++]);
        ++at;
        return t;
    }
    const SongFileView& view;
};
