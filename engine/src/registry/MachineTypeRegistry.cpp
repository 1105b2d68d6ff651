#include "registry/MachineTypeRegistry.h"

#include "graph/MasterMachine.h"
#include "hostmachine/HostMachine.h"
#include "notify/EditorNotify.h"

#include <platform/DynamicLibrary.h>
#include <platform/ProgramFiles.h>

#include <cstdio>
#include <new>

namespace {

// A description the host can build rows from and show by name.
bool CheckDescription(const CMachineDesc* desc, const char** why)
{
    if (!IsUsableDescription(desc, why))
        return false;
    if (!desc->name || !desc->shortName) {
        *why = "no name";
        return false;
    }
    return true;
}

std::string VersionMismatchText(const CMachineDesc& desc)
{
    char text[512];
    std::snprintf(text, sizeof text, "Version mismatch - %s: %d, Quom: %d", desc.name, desc.version,
                  QUOM_MACHINE_INTERFACE_VERSION);
    return text;
}

}  // namespace

std::string MachineTypeKey(std::string_view name)
{
    std::string key(name);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

CMachineTypeRegistry::CMachineTypeRegistry(platform::LibraryLoader* libraryLoader, CEditorNotify* tell)
    : loader(libraryLoader), notify(tell)
{
    if (!loader) {
        ownLoader = std::make_unique<platform::DynamicLibraryLoader>();
        loader = ownLoader.get();
    }
}

// Library objects never unload their code, so dropping them is safe.
CMachineTypeRegistry::~CMachineTypeRegistry() = default;

void CMachineTypeRegistry::Tell(const std::string& text, const char* caption) const
{
    PostTo(notify, text, caption);
}

void CMachineTypeRegistry::RegisterMaster()
{
    auto master = std::make_unique<CMachineType>();
    master->kind = MachineKindMaster;
    master->desc = &MasterMachineDescription();
    types[MasterTypeKey] = std::move(master);
}

bool CMachineTypeRegistry::LoadAll(const std::string& programDirectory)
{
    std::string root = programDirectory.empty() ? platform::ProgramDirectory() : programDirectory;
    // Without a folder of our own there is nothing safe to load from.
    if (root.empty())
        return true;
    if (root.back() != '/')
        root += '/';
    LoadFolder(root + GeneratorsFolder, MachineKindGenerator);
    LoadFolder(root + EffectsFolder, MachineKindEffect);
    return true;
}

void CMachineTypeRegistry::LoadFolder(const std::string& folder, int kind)
{
    // Only the built-in master is of kind 0.
    if (kind != MachineKindGenerator && kind != MachineKindEffect)
        return;
    for (const std::string& fileName : platform::ListLibraries(folder))
        LoadLibraryFile(folder, fileName, kind);
}

void CMachineTypeRegistry::LoadLibraryFile(const std::string& folder, const std::string& fileName, int kind)
{
    const std::string path = folder + fileName;
    std::string name = fileName.substr(0, fileName.size() - 3);  // without ".so"
    std::string key = MachineTypeKey(name);
    // A library under the master's name would replace the master type and
    // make a song's machine 0 a plug-in: it is not even loaded.
    if (key == MasterTypeKey) {
        Tell("The machine library " + path + " is not loaded: \"master\" is the name of the built-in master machine.");
        return;
    }
    std::string error;
    std::unique_ptr<platform::Library> library = loader->Open(path, error);
    if (!library) {
        Tell("LoadLibrary(" + path + ") failed.");
        return;
    }
    platform::Library* module = library.get();
    libraries.push_back(std::move(library));

    auto create = reinterpret_cast<CreateMachineFunction>(module->Symbol("CreateMachine", error));
    auto getInfo = reinterpret_cast<GetInfoFunction>(module->Symbol("GetInfo", error));
    if (!create || !getInfo) {
        Tell("GetProcAddress(" + path + ") failed.");
        return;
    }
    const CMachineDesc* desc = getInfo();
    // The host writes the plug-in's rows from the description: one that would
    // make it read or write out of bounds is refused.
    const char* why = "";
    if (!CheckDescription(desc, &why)) {
        Tell("Invalid machine description - " + path + ": " + why);
        return;
    }
    if (desc->version != QUOM_MACHINE_INTERFACE_VERSION)
        Tell(VersionMismatchText(*desc), WarningCaption);

    try {
        auto type = std::make_unique<CMachineType>();
        type->kind = kind;
        type->name = std::move(name);
        type->module = module;
        type->desc = desc;
        type->create = create;
        // A later library of the same key replaces the earlier one: an effect
        // replaces a generator of the same name.
        types[std::move(key)] = std::move(type);
    } catch (const std::bad_alloc&) {
        Tell("LoadLibrary(" + path + ") failed.");
    }
}

const char* CMachineTypeRegistry::First(const CMachineType** type)
{
    enumerating = false;
    auto it = types.begin();
    if (it == types.end())
        return nullptr;
    enumerationKey = it->first;
    enumerating = true;
    if (type)
        *type = it->second.get();
    return it->first.c_str();
}

const char* CMachineTypeRegistry::Next(const CMachineType** type)
{
    if (!enumerating)
        return nullptr;
    // By key, not by iterator: a record replaced meanwhile leaves no dangling position.
    auto it = types.upper_bound(enumerationKey);
    if (it == types.end()) {
        enumerating = false;
        return nullptr;
    }
    enumerationKey = it->first;
    if (type)
        *type = it->second.get();
    return it->first.c_str();
}

const CMachineType* CMachineTypeRegistry::FindMachineType(std::string_view name) const
{
    auto it = types.find(MachineTypeKey(name));
    return it == types.end() ? nullptr : it->second.get();
}

CHostMachine* CMachineTypeRegistry::CreateMachineOfType(CSongGraph& song, std::string_view name) const
{
    const CMachineType* type = FindMachineType(name);
    if (!type)
        return nullptr;
    // A second master would leave the song silent once it is deleted.
    if (type->kind == MachineKindMaster && !song.Machines().empty())
        return nullptr;
    return CreateHostMachine(song, *type);
}

void CMachineTypeRegistry::FreeAll()
{
    types.clear();
    enumerating = false;
}
