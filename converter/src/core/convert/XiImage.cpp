/*
 * Builds and writes XI instrument files. begin clears an XiImage and writes its fixed header
 * texts, the name and a version word. body appends the XM-style instrument body, 20 zero bytes and
 * the sample count. The caller fills sampleHeaders and data. write_xi_image writes the head, the
 * sample headers and the data, in that order, to the instrument's file and logs a failure.
 */
#include "core/convert/XiImage.h"

#include "core/ByteIO.h"
#include "core/convert/InstrumentFiles.h"

namespace m2quom {

void putXiText(std::vector<std::uint8_t>& b, const std::string& text, std::size_t width) {
    // Longer text is cut and shorter text is padded with spaces, so each field takes exactly width
    // bytes.
    for (std::size_t i = 0; i < width; ++i)
        b.push_back(static_cast<std::uint8_t>(i < text.size() ? text[i] : ' '));
}

void putXiU16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putXiU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    putXiU16(b, static_cast<std::uint16_t>(v));
    putXiU16(b, static_cast<std::uint16_t>(v >> 16));
}

void XiImage::begin(const std::string& name) {
    head.clear();
    sampleHeaders.clear();
    data.clear();
    putXiText(head, "Extended Instrument:", 20);
    head.push_back(' ');
    putXiText(head, name, 22);
    head.push_back(0x1A);
    putXiText(head, "FastTracker v2.00   ", 20);
    putXiU16(head, 0x0102);
}

void XiImage::body(const std::vector<std::uint8_t>& bytes, int samples) {
    head.insert(head.end(), bytes.begin(), bytes.end());
    head.insert(head.end(), 20, 0);
    putXiU16(head, static_cast<std::uint16_t>(samples));
}

void write_xi_image(Conversion& c, int index, const XiImage& image) {
    makeXiFolder(c);
    const std::string path = instrumentFile(c, index);
    ByteWriter out(onDisk(c, path), &c.ctx.cancel);
    if (out.isOpen()) {
        out.write_bytes(image.head.data(), image.head.size());
        out.write_bytes(image.sampleHeaders.data(), image.sampleHeaders.size());
        out.write_bytes(image.data.data(), image.data.size());
        // Only a file that opened and was kept returns quietly. A failed open or a failed keep
        // falls through to the forced log lines below.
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
