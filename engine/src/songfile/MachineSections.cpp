// "MACH": every machine (the master first) with its plug-in's data, its
// attributes and its state rows. "CONN": every connection, by the machine
// numbers of its ends.
#include "graph/CurrentMachine.h"
#include "hostmachine/HostMachine.h"
#include "params/ValueRow.h"
#include "song/Song.h"
#include "songfile/MachineData.h"
#include "songfile/SectionIo.h"
#include "songfile/SongSections.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace songfile {
namespace {

constexpr char MachId[4] = {'M', 'A', 'C', 'H'};
constexpr char ConnId[4] = {'C', 'O', 'N', 'N'};

// Compares ASCII letters without regard to case, and all other bytes exactly, so that type names
// equal to the master's in other letters can be rejected.
bool SameIgnoringCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Writes one MACH entry in this order: name, kind byte, type name for non-master machines, x, y,
// the plug-in block with a 32-bit length, a 16-bit attribute count with name/value pairs, the
// global state row, then a 16-bit track count and that many track rows. LoadMachineSection and
// LoadMachineEntry read the fields in the same order.
bool SaveMachineEntry(const CSectionContext& context, CSectionWriter& out, CHostMachine& machine)
{
    const CMachineDesc& desc = *machine.GetDesc();
    const int kind = machine.GetType();
    if (!NameFits(machine.GetName()))
        return context.Fail("The machine name '" + machine.GetName().substr(0, 64) +
                            "...' is longer than a song file can hold.");
    out.Name(machine.GetName());
    out.U8(static_cast<uint8_t>(kind));
    // A master entry carries no type name; the loader supplies MasterTypeName for it.
    if (kind != MachineKindMaster) {
        if (!NameFits(machine.GetMachineType().name))
            return context.Fail("The machine type name of '" + machine.GetName() + "' is too long.");
        out.Name(machine.GetMachineType().name);
    }
    out.F32(machine.x);
    out.F32(machine.y);

    CBlockDataWriter data;
    // The current machine is set before the plug-in's SaveData runs, just as it is before Init
    // when loading.
    SetCurrentMachine(&machine);
    machine.GetPlugin()->SaveData(&data);
    // A block over 0x7FFFFFFF bytes, or one whose growth ran out of memory, fails the save instead
    // of being written with a truncated length.
    if (data.TooLarge())
        return context.Fail("The data of machine '" + machine.GetName() + "' is too large for a song file.");
    out.U32(static_cast<uint32_t>(data.Data().size()));
    out.Bytes(data.Data().data(), data.Data().size());

    if (desc.numAttributes > 0xFFFF)
        return context.Fail("Machine '" + machine.GetName() + "' has more attributes than a song file can hold.");
    out.U16(static_cast<uint16_t>(desc.numAttributes));
    // A plug-in without an attribute value array still saves every attribute name, each with value
    // 0.
    const int* values = machine.GetPlugin()->attributeValues;
    for (int i = 0; i < desc.numAttributes; ++i) {
        // A null attribute name is saved as the empty name.
        const char* name = desc.attributes[i]->name != nullptr ? desc.attributes[i]->name : "";
        if (!NameFits(name))
            return context.Fail("An attribute name of machine '" + machine.GetName() + "' is too long.");
        out.Name(name);
        out.U32(static_cast<uint32_t>(values != nullptr ? values[i] : 0));
    }

    std::vector<uint8_t> global;
    std::vector<uint8_t> tracks;
    machine.CopyStateRows(global, tracks);
    out.Bytes(global.data(), global.size());
    const int trackCount = machine.GetTrackCount();
    // This is computed in size_t so the bytes needed can be checked against the copied track rows
    // before anything is written. A negative count is rejected by the test below.
    const size_t trackBytes = static_cast<size_t>(trackCount) * static_cast<size_t>(machine.GetLayout().trackRowBytes);
    // Only trackCount rows are written, even if CopyStateRows returned more bytes. Returning fewer
    // bytes than needed fails here.
    if (trackCount < 0 || trackCount > 0xFFFF || trackBytes > tracks.size())
        return context.Fail("Machine '" + machine.GetName() + "' has a track count a song file cannot hold.");
    out.U16(static_cast<uint16_t>(trackCount));
    out.Bytes(tracks.data(), trackBytes);
    return out.Ok();
}

// Reads one parameter row of the file into the machine's state: the values
// go through the machine, which keeps them in its own rows.
void ApplyStateRow(CHostMachine& machine, int group, int track, const uint8_t* row, const CParameterEntry* entries,
                   int count)
{
    for (int i = 0; i < count; ++i) {
        // A parameter with byte width 0 takes no room in the row and is skipped. A two-byte value
        // is read with GetU16; any other width reads the single byte at the entry's offset.
        const int width = ParamByteWidth(entries[i].desc->type);
        if (width == 0)
            continue;
        const uint8_t* at = row + entries[i].offset;
        const int value = width == 2 ? GetU16(at) : at[0];
        machine.SetParameterValue(group, track, i, value);
    }
}

// The part of an entry after x and y: data, attributes, state rows.
bool LoadMachineEntry(const CSectionContext& context, CSectionReader& in, CHostMachine& machine)
{
    const CMachineDesc& desc = *machine.GetDesc();
    CMachinePlugin* plugin = machine.GetPlugin();
    const uint32_t dataSize = in.U32();
    // The size is checked against the section's remaining bytes before any vector is allocated.
    if (!in.Has(dataSize))
        return context.Damaged("MACH");
    SetCurrentMachine(&machine);
    // An empty block calls Init with no reader at all rather than with an empty one.
    if (dataSize == 0) {
        plugin->Init(nullptr);
    } else {
        std::vector<uint8_t> data;
        try {
            data.resize(dataSize);
        } catch (const std::bad_alloc&) {
            return context.Fail("Not enough memory to load machine '" + machine.GetName() + "'.");
        }
        if (!in.Bytes(data.data(), data.size()))
            return context.Damaged("MACH");
        // The reader covers only this copy, so the plug-in's reads cannot run into the attributes
        // that follow.
        CBlockDataReader reader(data.data(), data.size());
        plugin->Init(&reader);
    }

    // Attributes are matched by name, not by position, so a saved name the type no longer has is
    // dropped. Each value is clamped with min and max put in order first, which keeps std::clamp
    // valid even if a description has them swapped. Example: for range 0..100, a stored value of
    // 250 becomes 100.
    const int attributeCount = in.U16();
    for (int a = 0; a < attributeCount && in.Ok(); ++a) {
        std::string name;
        in.Name(name);
        const auto value = static_cast<int32_t>(in.U32());
        // After a failed read the loop stops at its next test, and the damage is reported once
        // below.
        if (!in.Ok() || plugin->attributeValues == nullptr)
            continue;
        for (int i = 0; i < desc.numAttributes; ++i) {
            const CAttributeDesc& attribute = *desc.attributes[i];
            if (attribute.name != nullptr && name == attribute.name)
                plugin->attributeValues[i] = std::clamp(value, std::min(attribute.minValue, attribute.maxValue),
                                                        std::max(attribute.minValue, attribute.maxValue));
        }
    }
    if (!in.Ok())
        return context.Damaged("MACH");
    // ApplyAttributes runs once after all attributes are set. Parameter state is then reset before
    // the saved rows are applied over it.
    plugin->ApplyAttributes();
    machine.ResetParameterState();

    const CParameterLayout& layout = machine.GetLayout();
    // One buffer, sized for the larger row kind, is reused for the global row and for every track
    // row.
    std::vector<uint8_t> row(static_cast<size_t>(std::max(layout.globalRowBytes, layout.trackRowBytes)));
    if (!in.Bytes(row.data(), static_cast<size_t>(layout.globalRowBytes)))
        return context.Damaged("MACH");
    ApplyStateRow(machine, ParameterGroupGlobal, 0, row.data(), layout.GlobalEntries(), layout.numGlobalParameters);

    // Rows beyond what the type can have are read past; the count is
    // brought into the type's range.
    const int fileTracks = in.U16();
    // The 64-bit product lets the whole block of track rows be checked before the track count
    // changes. For example, 0xFFFF tracks of 40 bytes need 2,621,400 bytes.
    const uint64_t trackBytes = static_cast<uint64_t>(fileTracks) * static_cast<uint64_t>(layout.trackRowBytes);
    if (!in.Has(trackBytes))
        return context.Damaged("MACH");
    // Example: for a type allowing 1..8 tracks and a file holding 12, the count becomes 8. Rows
    // 0-7 are applied, and rows 8-11 are read and discarded.
    machine.SetTrackCount(std::clamp(fileTracks, desc.minTracks, desc.maxTracks));
    const int kept = std::min(fileTracks, machine.GetTrackCount());
    for (int t = 0; t < fileTracks; ++t) {
        if (!in.Bytes(row.data(), static_cast<size_t>(layout.trackRowBytes)))
            return context.Damaged("MACH");
        if (t < kept)
            ApplyStateRow(machine, ParameterGroupTrack, t, row.data(), layout.TrackEntries(),
                          layout.numTrackParameters);
    }
    // Changed copies are reset and PushParameters is called once, only after every value of the
    // entry is in.
    machine.ResetChangedCopies();
    machine.PushParameters();
    return true;
}

// NaN becomes -1 and any other value is clamped to -1..1, so a damaged position still lands in
// that range; for example, 3.5 gives 1.
float ViewPosition(float v)
{
    if (std::isnan(v))
        return -1.0f;
    return std::clamp(v, -1.0f, 1.0f);
}

bool LoadMachineSection(const CSectionContext& context, CSectionFile& file)
{
    CSong& song = context.song;
    if (!file.BeginSection(MachId))
        return true;
    CSectionReader in(file);
    // The count is not checked against the section size; each entry's reads are checked as they
    // happen.
    const int count = in.U16();
    for (int index = 0; index < count; ++index) {
        std::string name;
        in.Name(name);
        const int kind = in.U8();
        std::string typeName;
        // Only the generator, effect and master kinds are accepted; any other kind byte marks the
        // section damaged.
        if (kind == MachineKindGenerator || kind == MachineKindEffect)
            in.Name(typeName);
        else if (kind == MachineKindMaster)
            typeName = MasterTypeName;
        else
            return context.Damaged("MACH");
        if (!in.Ok())
            return context.Damaged("MACH");

        // The master is the first entry and only the first: a second one
        // would shift every machine number after it, and a type called
        // "master" in other letters would make a second master.
        const bool isMaster = typeName == MasterTypeName;
        if (isMaster != (index == 0) || (!isMaster && SameIgnoringCase(typeName, MasterTypeName)))
            return context.Damaged("MACH");
        CHostMachine* machine = nullptr;
        // The master is not created from the file: the song's existing first machine receives this
        // entry.
        if (isMaster) {
            if (song.Machines().empty())
                return context.Damaged("MACH");
            machine = song.Machines().front();
        } else {
            // A type that cannot be created fails the load with a message naming the type, rather
            // than being reported as damage.
            machine = song.CreateMachine(typeName, name);
            if (machine == nullptr)
                return context.Fail(MissingMachineText(typeName));
        }
        const float x = in.F32();
        const float y = in.F32();
        machine->x = ViewPosition(x);
        machine->y = ViewPosition(y);
        // Positions are set even when the entry then fails. A failed read of x or y counts as
        // damage without calling LoadMachineEntry.
        const bool read = in.Ok() ? LoadMachineEntry(context, in, *machine) : context.Damaged("MACH");
        if (!read) {
            // A machine whose entry is incomplete may not even have had its
            // Init: it does not stay in the song.
            if (!isMaster)
                song.RemoveMachine(machine);
            return false;
        }
    }
    // A read that failed after the last entry is still reported as damage.
    return in.Ok() || context.Damaged("MACH");
}

bool LoadConnectionSection(const CSectionContext& context, CSectionFile& file)
{
    if (!file.BeginSection(ConnId))
        return true;
    CSectionReader in(file);
    auto& machines = context.song.Machines();
    const int count = in.U16();
    // Each connection is four 16-bit values, 8 bytes, so the whole section is checked up front;
    // for example, 3 connections need 24 bytes.
    if (!in.Has(static_cast<uint64_t>(count) * 8))
        return context.Damaged("CONN");
    for (int i = 0; i < count; ++i) {
        const size_t source = in.U16();
        const size_t destination = in.U16();
        // The fields are unsigned, so only the upper limit needs applying: values above
        // ConnectionAmpUnity or ConnectionPanRight are lowered to them.
        const int amp = std::min<int>(in.U16(), ConnectionAmpUnity);
        const int pan = std::min<int>(in.U16(), ConnectionPanRight);
        if (source >= machines.size() || destination >= machines.size())
            return context.Damaged("CONN");
        CHostMachine* from = machines[source];
        CHostMachine* to = machines[destination];
        // The connection is made centred, then the stored amp and pan are set on every output of
        // the source that leads to the destination. A failing ConnectMachines ends the load.
        if (!ConnectMachines(from, to, ConnectionPanCentre))
            return false;
        for (auto it = from->FirstOutput(); it != from->OutputsEnd(); ++it) {
            if ((*it)->destination == to) {
                (*it)->amp.store(amp);
                (*it)->pan.store(pan);
            }
        }
    }
    return true;
}

}  // namespace

// Writes MACH and then CONN, both in the order of Machines(), so a machine's index there is the
// number that CONN and PATT use for it.
bool SaveMachines(const CSectionContext& context, CSectionFile& file)
{
    auto& machines = context.song.Machines();
    if (machines.size() > 0xFFFF)
        return context.Fail("The song has more machines than a song file can hold.");
    if (!file.BeginSection(MachId))
        return false;
    CSectionWriter out(file);
    out.U16(static_cast<uint16_t>(machines.size()));
    for (CHostMachine* machine : machines) {
        if (!SaveMachineEntry(context, out, *machine))
            return false;
    }
    if (!out.Ok() || !file.EndSection())
        return false;

    // Connections are counted from each machine's outputs, so each connection is stored once,
    // under its source.
    size_t connections = 0;
    for (CHostMachine* machine : machines)
        connections += static_cast<size_t>(machine->GetOutputCount());
    if (connections > 0xFFFF)
        return context.Fail("The song has more connections than a song file can hold.");
    if (!file.BeginSection(ConnId))
        return false;
    // The same writer serves both sections, so the final out.Ok() also covers the CONN writes.
    out.U16(static_cast<uint16_t>(connections));
    for (CHostMachine* machine : machines) {
        for (auto it = machine->FirstOutput(); it != machine->OutputsEnd(); ++it) {
            const CMachineConnection& c = **it;
            out.U16(static_cast<uint16_t>(context.song.GetMachineIndex(c.source)));
            out.U16(static_cast<uint16_t>(context.song.GetMachineIndex(c.destination)));
            // Amp and pan are clamped into the range the loader keeps, which also fits them in 16
            // bits.
            out.U16(static_cast<uint16_t>(std::clamp(c.amp.load(), 0, ConnectionAmpUnity)));
            out.U16(static_cast<uint16_t>(std::clamp(c.pan.load(), 0, ConnectionPanRight)));
        }
    }
    return out.Ok() && file.EndSection();
}

bool LoadMachines(const CSectionContext& context, CSectionFile& file)
{
    // Connections are loaded only after every machine exists, because they refer to machines by
    // number.
    return LoadMachineSection(context, file) && LoadConnectionSection(context, file);
}

}  // namespace songfile
