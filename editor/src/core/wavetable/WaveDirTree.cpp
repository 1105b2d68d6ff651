#include "core/wavetable/WaveDirTree.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string_view LastPart(std::string_view path)
{
    size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

using FolderId = std::pair<dev_t, ino_t>;

bool IdOf(const std::string& path, FolderId& id)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    id = {info.st_dev, info.st_ino};
    return true;
}

bool Before(const std::unique_ptr<CWaveDirNode>& a, const std::unique_ptr<CWaveDirNode>& b)
{
    // A wave directory's name is its path as given: compared in lower case
    // too. The disk names decide between names that differ only in case,
    // so the order does not depend on the order a folder was read in.
    std::string x = Lower(a->name), y = Lower(b->name);
    return x != y ? x < y : a->diskName < b->diskName;
}

// One wave directory. Each folder's entries are sorted before its
// subfolders are scanned, in that order, and every real folder is scanned
// once: a link back up the tree, or a second link to a folder, shows an
// empty folder, always the later one in display order.
class CScan {
public:
    void Folder(CWaveDirNode& node, const std::string& path, int depth)
    {
        FolderId id;
        if (depth > MaxWaveDirDepth || !IdOf(path, id) || !seen.insert(id).second)
            return;
        std::error_code error;
        fs::directory_iterator entries(path, error);
        for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
            const fs::directory_entry& entry = *entries;
            std::string diskName = entry.path().filename().string();
            std::error_code kindError;
            if (entry.is_directory(kindError))
                Append(node, WaveDirNodeKind::Folder, std::move(diskName));
            else if (IsWaveDirFile(diskName))
                Append(node, WaveDirNodeKind::File, std::move(diskName));
        }
        std::sort(node.children.begin(), node.children.end(), Before);
        for (auto& child : node.children)
            if (child->kind == WaveDirNodeKind::Folder)
                Folder(*child, path + "/" + child->diskName, depth + 1);
    }

    static CWaveDirNode& Append(CWaveDirNode& node, WaveDirNodeKind kind, std::string diskName)
    {
        auto child = std::make_unique<CWaveDirNode>();
        child->kind = kind;
        child->name = Lower(diskName);
        child->diskName = std::move(diskName);
        child->parent = &node;
        node.children.push_back(std::move(child));
        return *node.children.back();
    }

private:
    std::set<FolderId> seen;
};

const CWaveDirNode* FindFile(const CWaveDirNode& node, const std::string& name)
{
    for (const auto& child : node.children) {
        if (child->kind == WaveDirNodeKind::File && child->name == name)
            return child.get();
        if (child->kind == WaveDirNodeKind::Folder)
            if (const CWaveDirNode* found = FindFile(*child, name))
                return found;
    }
    return nullptr;
}

}  // namespace

bool IsWaveDirFile(std::string_view name)
{
    size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return false;
    std::string extension = Lower(name.substr(dot));
    return extension == ".wav" || extension == ".qvf" || extension == ".xi";
}

CWaveDirTree::CWaveDirTree() { Rebuild({}); }

void CWaveDirTree::Clear() { root.children.clear(); }

void CWaveDirTree::Rebuild(const std::vector<std::string>& directories)
{
    Clear();
    if (directories.empty()) {
        CWaveDirNode& message = CScan::Append(root, WaveDirNodeKind::Message, NoWaveDirsText);
        message.name = NoWaveDirsText;
        return;
    }
    for (const std::string& directory : directories) {
        CWaveDirNode& folder = CScan::Append(root, WaveDirNodeKind::Folder, directory);
        // The path as the preferences hold it is the folder's name.
        folder.name = directory;
    }
    std::sort(root.children.begin(), root.children.end(), Before);
    for (auto& folder : root.children) {
        CScan scan;
        scan.Folder(*folder, folder->diskName, 0);
    }
}

std::string CWaveDirTree::FullPath(const CWaveDirNode& node) const
{
    if (node.kind == WaveDirNodeKind::Message || node.parent == nullptr)
        return {};
    std::string path = node.diskName;
    for (const CWaveDirNode* up = node.parent; up && up->parent; up = up->parent) {
        const std::string& part = up->diskName;
        path = (!part.empty() && part.back() == '/' ? part : part + "/") + path;
    }
    return path;
}

std::string CWaveDirTree::FindWaveFile(std::string_view path) const
{
    std::string name = Lower(LastPart(path));
    if (name.empty())
        return {};
    const CWaveDirNode* found = FindFile(root, name);
    return found ? FullPath(*found) : std::string();
}

std::string BrowserEntryText(const CWaveDirNode& node)
{
    switch (node.kind) {
    case WaveDirNodeKind::Folder:
        return "(dir) " + node.name;
    case WaveDirNodeKind::File:
        return "      " + node.name;
    case WaveDirNodeKind::Message:
        break;
    }
    return node.name;
}
