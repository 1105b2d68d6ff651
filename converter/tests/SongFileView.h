// Reads back the container of a song file: its header, its directory and
// the first counts of its sections, checking that they fit the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SongFileView {
    struct Section {
        std::string id;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    std::vector<Section> sections;
    std::string problem; // empty when the container is sound

    explicit SongFileView(const std::vector<std::uint8_t>& b) : bytes(b) {
        if (b.size() < 380 || std::string(b.begin(), b.begin() + 4) != "Quom") {
            problem = "no header";
            return;
        }
        const std::uint32_t count = u32(4);
        if (count > 31) {
            problem = "too many sections";
            return;
        }
        std::uint32_t expected = 380;
        for (std::uint32_t i = 0; i < 31; ++i) {
            const std::size_t at = 8 + i * 12;
            Section s{std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4), u32(at + 4),
                      u32(at + 8)};
            if (i >= count) {
                if (s.id != std::string(4, '\0') || s.offset != 0 || s.size != 0)
                    problem = "directory padding is not zero";
                continue;
            }
            if (s.offset != expected)
                problem = "section " + s.id + " does not follow the one before";
            expected = s.offset + s.size;
            sections.push_back(s);
        }
        if (problem.empty() && expected != b.size())
            problem = "sections do not end at the end of the file";
    }
    const Section* find(const std::string& id) const {
        for (const Section& s : sections)
            if (s.id == id)
                return &s;
        return nullptr;
    }
    std::uint16_t u16(std::size_t at) const {
        return at + 1 < bytes.size() ? static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8) : 0xFFFF;
    }
    std::uint32_t u32(std::size_t at) const { return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16; }

    const std::vector<std::uint8_t>& bytes;
};
