#include "core/convert/ModXiFile.h"

#include "core/convert/XiImage.h"

#include <vector>

namespace m2quom {

namespace {

// Key map, both envelopes, their counts and types, vibrato, fade-out and
// the reserved word: all zero for a MOD sample.
constexpr std::size_t kInstrumentBodyBytes = 210;

} // namespace

void write_mod_xi_file(Conversion& c, int index, const std::uint8_t* bytes, std::uint32_t n) {
    const ConvInstrument& ins = c.instruments[static_cast<std::size_t>(index)];
    const ConvSample& s = ins.samples.front();
    XiImage xi;
    xi.begin(ins.name);
    xi.body(std::vector<std::uint8_t>(kInstrumentBodyBytes, 0), 1);
    std::vector<std::uint8_t>& h = xi.sampleHeaders;
    putXiU32(h, n);
    putXiU32(h, s.loop ? s.loopStart : 0);
    putXiU32(h, s.loop ? s.loopLength : 0);
    h.push_back(static_cast<std::uint8_t>(s.volume));
    h.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(s.finetune)));
    h.push_back(s.loop ? 1 : 0);
    h.push_back(0x80);
    h.push_back(0); // relative note
    h.push_back(0);
    putXiText(h, ins.name, 22);
    // Delta-coded, as XM and XI files hold their samples.
    xi.data.reserve(n);
    std::uint8_t last = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        xi.data.push_back(static_cast<std::uint8_t>(bytes[i] - last));
        last = bytes[i];
    }
    write_xi_image(c, index, xi);
}

} // namespace m2quom
