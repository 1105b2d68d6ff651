// How a song load finds a wave that is not where its song says: a file of
// the same name in the wave directory tree. The tree was read at start-up
// or at the last Refresh, and a file may have moved since: a path of the
// tree that is no longer on disk is no find, and before the lookup gives up
// the tree is read again, once per load (a song whose waves are all gone
// reads the folders once, not once a wave). User-interface thread only.
#pragma once

#include <functional>
#include <string>

class CWaveDirTree;

class CWaveFileLookup {
public:
    // readTreeAgain reads the tree from the wave directories again, as
    // Refresh does (a window that shows the tree shows it anew).
    CWaveFileLookup(const CWaveDirTree& tree, std::function<void()> readTreeAgain);

    // The full path of a file of fileName's name in the wave directories
    // that is on disk now, or empty.
    std::string Find(const std::string& fileName);

private:
    // The tree's find, when it is a file on disk.
    std::string FindOnDisk(const std::string& fileName) const;

    const CWaveDirTree& tree;
    std::function<void()> readTreeAgain;
    bool readAgain = false;
};
