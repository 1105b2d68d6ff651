// The "Wavetable" page: the wave directories of the wave table window's
// tree, at most 64, kept sorted. "A&dd..." asks for a folder, "&Remove"
// drops the selected one. Apply stores them; the wave table window builds
// its tree anew with its Refresh button.
// User-interface thread only.
#pragma once

#include "ui/prefs/PrefPage.h"

#include <string>
#include <vector>

class CSongSession;
class IUserPrompts;
class QListWidget;
class QPushButton;

inline constexpr const char* WaveDirFolderTitle =
    "Select a folder that you want to access in wavetable window. Subfolders will be included automatically.";

class CPrefWavetable : public CPrefPage {
public:
    CPrefWavetable(CSongSession& session, IUserPrompts& prompts, QWidget* parent = nullptr);

    QListWidget* List() const { return list; }
    QPushButton* AddButton() const { return add; }
    QPushButton* RemoveButton() const { return remove; }

    bool Apply() override;

protected:
    void Fill() override;

private:
    void OnAdd();
    void OnRemove();
    void ShowPaths(int selected);

    CSongSession& session;
    IUserPrompts& prompts;
    std::vector<std::string> paths;
    QListWidget* list;
    QPushButton* add;
    QPushButton* remove;
};
