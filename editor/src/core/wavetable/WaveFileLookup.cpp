/*
 * Finds a wave file by name in the wave directory tree and keeps only hits that are regular files
 * on disk; the first time a name is not found, it asks once for the tree to be read again.
 */
#include "core/wavetable/WaveFileLookup.h"

#include "core/wavetable/WaveDirTree.h"

#include <filesystem>

CWaveFileLookup::CWaveFileLookup(const CWaveDirTree& tree, std::function<void()> readTreeAgain)
    : tree(tree), readTreeAgain(std::move(readTreeAgain))
{
}

std::string CWaveFileLookup::FindOnDisk(const std::string& fileName) const
{
    std::string found = tree.FindWaveFile(fileName);
    std::error_code error;
    return !found.empty() && std::filesystem::is_regular_file(found, error) ? found : std::string();
}

std::string CWaveFileLookup::Find(const std::string& fileName)
{
    std::string found = FindOnDisk(fileName);
    if (!found.empty() || readAgain || !readTreeAgain)
        return found;
    readAgain = true;
    readTreeAgain();
    return FindOnDisk(fileName);
}
