// "BLAH": the song's info text, its length and its bytes.
#include "song/Song.h"
#include "songfile/SectionIo.h"
#include "songfile/SongSections.h"

#include <new>

namespace songfile {
namespace {

constexpr char BlahId[4] = {'B', 'L', 'A', 'H'};

}  // namespace

bool SaveInfo(const CSectionContext& context, CSectionFile& file)
{
    const std::string& text = context.song.infoText;
    // The length is stored in 32 bits, and capping it at 0x7FFFFFFF means the cast in the next
    // write cannot truncate it.
    if (text.size() > 0x7FFFFFFF)
        return context.Fail("The info text is too long for a song file.");
    if (!file.BeginSection(BlahId))
        return false;
    CSectionWriter out(file);
    out.U32(static_cast<uint32_t>(text.size()));
    out.Bytes(text.data(), text.size());
    return out.Ok() && file.EndSection();
}

bool LoadInfo(const CSectionContext& context, CSectionFile& file)
{
    // A file without a BLAH section loads without error and leaves the song's info text unchanged.
    if (!file.BeginSection(BlahId))
        return true;
    CSectionReader in(file);
    const uint32_t length = in.U32();
    // The length is checked against what the section holds before resizing, so a damaged length
    // cannot cause a huge allocation.
    if (!in.Has(length))
        return context.Damaged("BLAH");
    std::string text;
    try {
        text.resize(length);
    } catch (const std::bad_alloc&) {
        return context.Fail("Not enough memory to load the info text.");
    }
    if (!in.Bytes(text.data(), text.size()))
        return context.Damaged("BLAH");
    // The swap happens only after every byte is read, so the song's text is untouched on any
    // failure.
    context.song.infoText.swap(text);
    return true;
}

}  // namespace songfile
