#include "core/convert/ModXiFile.h"

#include "core/ByteIO.h"
#include "core/convert/InstrumentFiles.h"

#include <vector>

namespace m2quom {

namespace {

// Key map, both envelopes, their counts and types, vibrato, fade-out and
// the reserved word, then 20 bytes more: all zero for a MOD sample.
constexpr std::size_t kInstrumentBodyBytes = 210 + 20;

void putText(std::vector<std::uint8_t>& b, const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        b.push_back(static_cast<std::uint8_t>(i < text.size() ? text[i] : ' '));
}

void putU16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    putU16(b, static_cast<std::uint16_t>(v));
    putU16(b, static_cast<std::uint16_t>(v >> 16));
}

} // namespace

void write_mod_xi_file(Conversion& c, int index, const std::uint8_t* bytes, std::uint32_t n) {
    const ConvInstrument& ins = c.instruments[static_cast<std::size_t>(index)];
    const ConvSample& s = ins.samples.front();
    std::vector<std::uint8_t> b;
    b.reserve(298 + 40 + n);
    putText(b, "Extended Instrument:", 20);
    b.push_back(' ');
    putText(b, ins.name, 22);
    b.push_back(0x1A);
    putText(b, "FastTracker v2.00   ", 20);
    putU16(b, 0x0102);
    b.insert(b.end(), kInstrumentBodyBytes, 0);
    putU16(b, 1);
    putU32(b, n);
    putU32(b, s.loop ? s.loopStart : 0);
    putU32(b, s.loop ? s.loopLength : 0);
    b.push_back(static_cast<std::uint8_t>(s.volume));
    b.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(s.finetune)));
    b.push_back(s.loop ? 1 : 0);
    b.push_back(0x80);
    b.push_back(0); // relative note
    b.push_back(0);
    putText(b, ins.name, 22);
    // Delta-coded, as XM and XI files hold their samples.
    std::uint8_t last = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        b.push_back(static_cast<std::uint8_t>(bytes[i] - last));
        last = bytes[i];
    }

    makeXiFolder(c);
    const std::string path = instrumentFile(c, index);
    ByteWriter out(onDisk(c, path), &c.ctx.cancel);
    if (out.isOpen()) {
        out.write_bytes(b.data(), b.size());
        if (out.keep())
            return;
    }
    RunLog& log = c.ctx.log;
    log.force = 1;
    log.printf("\nCould not create XI-file %s!!", path.c_str());
    if (const std::string why = out.reason(); !why.empty()) {
        log.force = 1;
        log.printf("\n%s", why.c_str());
    }
}

} // namespace m2quom
