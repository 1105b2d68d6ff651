// The wave directory tree: the wave files under the user's wave directories
// (subfolders included), as the wave table window's browser shows them one
// folder at a time and as the song loader looks up waves that moved.
//
// Names are shown, sorted and looked up in lower case, but every node keeps
// its name as the file system spells it, so full paths open on a
// case-sensitive file system. Directory links are followed once per real
// folder, so a link that points back up the tree cannot loop, and the depth
// is bounded. Folders that cannot be read are left empty.
// User-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class WaveDirNodeKind { Message = 0, Folder = 1, File = 2 };

struct CWaveDirNode {
    WaveDirNodeKind kind = WaveDirNodeKind::Message;
    // Lower case: what the browser shows and the order and lookup use. For
    // a wave directory its path as the preferences hold it; for a message
    // its text.
    std::string name;
    // The name on disk (a wave directory: its path).
    std::string diskName;
    std::vector<std::unique_ptr<CWaveDirNode>> children;
    CWaveDirNode* parent = nullptr;
};

inline constexpr const char* NoWaveDirsText = "Go to Preferences/Wavetable, set the wave dirs and click 'Refresh'";
// How deep the scan goes below a wave directory.
inline constexpr int MaxWaveDirDepth = 32;

// ".wav", ".qvf" and ".xi" in any letter case.
bool IsWaveDirFile(std::string_view name);

class CWaveDirTree {
public:
    CWaveDirTree();

    // Scans the directories in the order given (each a folder node of the
    // root) and sorts the tree; with none, the root's only child is the
    // message node.
    void Rebuild(const std::vector<std::string>& directories);
    // Every node below the root goes.
    void Clear();

    const CWaveDirNode& Root() const { return root; }
    // The directory's path, the folder names and the node's name joined by
    // '/', as on disk; empty for the root and for a message.
    std::string FullPath(const CWaveDirNode& node) const;
    // The full path of the first file of the same name (any letter case)
    // as the path's last part, searched depth first in display order; a
    // path may use '/' or '\' (song files keep paths such as
    // "C:\Samples\Kick.WAV"). Empty when there is none.
    std::string FindWaveFile(std::string_view path) const;

private:
    CWaveDirNode root;
};

// The browser's line for a node: "(dir) " and the name for a folder, six
// blanks and the name for a file, the text of a message.
std::string BrowserEntryText(const CWaveDirNode& node);
