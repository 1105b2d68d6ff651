// The machine types the host knows: the built-in master and one type per
// machine library found at start-up in Gear/Generators/ and Gear/Effects/
// under the program's folder. Songs create machines by type name.
//
// Loading and lookups run on the user-interface thread, before any machine
// of a loaded type exists; afterwards the registry only answers lookups.
// Messages for the user go to the notify sink it was made with.
#pragma once

#include "graph/MachineType.h"
#include "song/Song.h"

#include <platform/Library.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CEditorNotify;
class CHostMachine;
class CSongGraph;

inline constexpr const char* MasterTypeKey = "master";
inline constexpr const char* GeneratorsFolder = "Gear/Generators/";
inline constexpr const char* EffectsFolder = "Gear/Effects/";
inline constexpr const char* MessageCaption = "Quom";
inline constexpr const char* WarningCaption = "Warning";

class CMachineTypeRegistry : public CMachineTypeFinder {
public:
    // Libraries are opened through loader; the real one unless a test hands
    // in its own. What the user is told goes to notify (none: dropped). Both
    // must outlive the registry.
    explicit CMachineTypeRegistry(platform::LibraryLoader* loader = nullptr, CEditorNotify* notify = nullptr);
    CMachineTypeRegistry(const CMachineTypeRegistry&) = delete;
    CMachineTypeRegistry& operator=(const CMachineTypeRegistry&) = delete;
    virtual ~CMachineTypeRegistry();

    // The built-in master under the key "master".
    void RegisterMaster();
    // Generators, then effects, from the Gear folder under programDirectory
    // (the running program's folder when empty). Always true.
    bool LoadAll(const std::string& programDirectory = {});
    // Every "*.so" regular file of folder (an absolute path ending in '/'),
    // in byte-wise name order, as a type of kind (generator or effect).
    void LoadFolder(const std::string& folder, int kind);

    // Enumeration in key order; one at a time. The key, or nullptr at the end.
    const char* First(const CMachineType** type);
    const char* Next(const CMachineType** type);

    // The type of that name in any letter case, or nullptr.
    const CMachineType* FindMachineType(std::string_view name) const override;
    // A host machine of the named type for the song; nullptr for an unknown
    // name, a plug-in that makes no object, or a master for a song that
    // already has machines.
    CHostMachine* CreateMachineOfType(CSongGraph& song, std::string_view name) const;

    // Deletes every type record (program exit); the libraries stay loaded.
    void FreeAll();

private:
    void LoadLibraryFile(const std::string& folder, const std::string& fileName, int kind);
    void Tell(const std::string& text, const char* caption = MessageCaption) const;

    platform::LibraryLoader* loader;
    CEditorNotify* notify;
    std::unique_ptr<platform::LibraryLoader> ownLoader;
    std::map<std::string, std::unique_ptr<CMachineType>> types;
    // Loaded libraries stay until the process ends, even when their type is
    // replaced or freed: objects and code from them may still be in use.
    std::vector<std::unique_ptr<platform::Library>> libraries;
    std::string enumerationKey;
    bool enumerating = false;
};

// The lower-case key of a type name (ASCII letters only, byte-wise).
std::string MachineTypeKey(std::string_view name);
