// A Gear tree of its own in a temporary folder, filled with real machine
// libraries under the names a test needs, and a sink for the messages the
// host posts for the user.
#pragma once

#include "../../support/RecordingNotify.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace registrytest {

namespace fs = std::filesystem;

class GearTree {
public:
    GearTree()
    {
        std::string pattern = (fs::temp_directory_path() / "quom-gear-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "no temporary folder";
        root = pattern;
    }
    ~GearTree()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    GearTree(const GearTree&) = delete;
    GearTree& operator=(const GearTree&) = delete;

    // The folder with a trailing '/', as the host names it in messages.
    std::string Generators() const { return root + "/Gear/Generators/"; }
    std::string Effects() const { return root + "/Gear/Effects/"; }

    // Copies a built library into folder under fileName; returns its path.
    std::string Copy(const std::string& folder, const std::string& library, const std::string& fileName) const
    {
        fs::create_directories(folder);
        fs::copy_file(library, folder + fileName, fs::copy_options::overwrite_existing);
        return folder + fileName;
    }
    void WriteText(const std::string& folder, const std::string& fileName, const std::string& text) const
    {
        fs::create_directories(folder);
        std::ofstream(folder + fileName) << text;
    }
    void MakeFolder(const std::string& path) const { fs::create_directories(path); }

    std::string root;
};

struct Message {
    std::string text;
    std::string caption;
    bool operator==(const Message&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Message& m)
{
    return out << '"' << m.text << "\" [" << m.caption << ']';
}

// What the registry told, with the captions.
inline std::vector<Message> Told(const RecordingNotify& notify)
{
    std::vector<Message> told;
    for (const RecordingNotify::Message& message : notify.Messages())
        told.push_back({message.text, message.caption});
    return told;
}

}  // namespace registrytest
