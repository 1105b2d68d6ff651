/*
 * Keeps the wave directories in a sorted paths vector, and ShowPaths rebuilds the whole list from
 * it after each change. Add asks for a folder through prompts and Remove drops the selected one.
 * Apply passes paths to the preferences.
 */
#include "ui/prefs/PrefWavetablePage.h"

#include "core/prefs/PreferenceEdits.h"
#include "core/prefs/PreferenceLists.h"
#include "core/prefs/WaveDirectories.h"
#include "core/prompts/UserPrompts.h"
#include "core/session/SongSession.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

CPrefWavetable::CPrefWavetable(CSongSession& session, IUserPrompts& prompts, QWidget* parent)
    : CPrefPage(parent), session(session), prompts(prompts)
{
    setObjectName("WavetablePage");
    list = new QListWidget(this);
    list->setObjectName("WaveDirectories");
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    add = new QPushButton("A&dd...", this);
    add->setObjectName("Add");
    remove = new QPushButton("&Remove", this);
    remove->setObjectName("Remove");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Wave Directories:", this), 0, 0, 1, 2);
    grid->addWidget(list, 1, 0, 1, 2);
    grid->addWidget(add, 2, 0);
    grid->addWidget(remove, 2, 1);
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
}

void CPrefWavetable::Fill()
{
    paths.clear();
    for (const std::string& path : session.WaveDirectories().Paths())
        InsertSortedPath(paths, path);
    ShowPaths(-1);
}

void CPrefWavetable::ShowPaths(int selected)
{
    // A full rebuild makes row i show paths[i], which OnRemove relies on.
    list->clear();
    for (const std::string& path : paths)
        list->addItem(QString::fromStdString(path));
    if (selected >= 0)
        list->setCurrentRow(selected);
}

void CPrefWavetable::OnAdd()
{
    // At MaxWaveDirectories, Add does nothing and shows no folder prompt.
    if (static_cast<int>(paths.size()) >= MaxWaveDirectories)
        return;
    std::string folder = prompts.PickFolder(WaveDirFolderTitle);
    // An empty result adds nothing.
    if (folder.empty())
        return;
    // The new folder's sorted row is the one selected.
    ShowPaths(InsertSortedPath(paths, folder));
    SetModified();
}

void CPrefWavetable::OnRemove()
{
    QList<QListWidgetItem*> selected = list->selectedItems();
    // The list row is the paths index, since ShowPaths rebuilt the list from paths.
    int row = selected.isEmpty() ? -1 : list->row(selected.front());
    if (row < 0 || row >= static_cast<int>(paths.size()))
        return;
    paths.erase(paths.begin() + row);
    ShowPaths(-1);
    SetModified();
}

// Always succeeds; the paths are stored as they are.
bool CPrefWavetable::Apply()
{
    session.Preferences().SetWaveDirectories(paths);
    return true;
}
