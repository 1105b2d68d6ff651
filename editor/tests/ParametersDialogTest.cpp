// The Parameters dialog in a running studio: slider moves reach the plug-in
// at the next tick while the Silent driver plays, refreshes never write a
// value back, rows follow the machine's inputs and tracks, the row menu
// binds and unbinds MIDI controllers through the session's edit, which
// every listener hears, and the dialog is gone before its machine.
#include "DialogTestSupport.h"
#include "MenuTestSupport.h"
#include "core/SessionTestSupport.h"

#include "core/edits/MachineEdits.h"
#include "core/edits/ParameterEdits.h"
#include "core/params/ParamRows.h"
#include "core/session/SongSession.h"
#include "ui/params/ParametersDialog.h"
#include "ui/params/ParametersDialogs.h"

#include <hostmachine/HostMachine.h>
#include <midi/MidiInput.h>
#include <song/Song.h>

#include <platform/FakeMidi.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

std::vector<std::string> Labels(const CParametersDlg& dialog)
{
    std::vector<std::string> labels;
    for (int i = 0; i < dialog.RowCount(); ++i)
        labels.push_back(dialog.Label(i)->text().toStdString());
    return labels;
}

class ParametersDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s.started);
        probe = s.Add("Test Probe", "P");
        ASSERT_TRUE(probe);
        ASSERT_TRUE(s.Session().Machines().Connect(probe, s.Master(), 16384));
    }
    CParametersDialogs& Dialogs() { return s.studio.app->ParametersDialogs(); }
    int Published(ChangeKind kind) const { return static_cast<int>(std::count(seen.begin(), seen.end(), kind)); }
    void Listen()
    {
        subscription = s.Session().Changes().Subscribe([this](const SongChange& c) { seen.push_back(c.kind); });
    }
    void TearDown() override
    {
        if (subscription)
            s.Session().Changes().Unsubscribe(subscription);
    }

    DialogStudio s;
    CHostMachine* probe = nullptr;
    std::vector<ChangeKind> seen;
    int subscription = 0;
};

TEST_F(ParametersDialogTest, SliderMovesReachThePluginAtTheNextTick)
{
    CParametersDlg* dialog = Dialogs().Show(probe);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "P");
    ASSERT_EQ(Labels(*dialog), (std::vector<std::string>{"Level", "Wide", "0-Volume"}));
    EXPECT_EQ(dialog->size(), QSize(394, 16 * 3 + 8));
    // The state values as they are: Level 0x40 (the plug-in's own text),
    // Wide 0x1000, Volume 0x80.
    EXPECT_EQ(dialog->ValueText(0)->text(), "25%");
    EXPECT_EQ(dialog->ValueText(1)->text(), "4096");
    EXPECT_EQ(dialog->ValueText(2)->text(), "v128");
    EXPECT_EQ(dialog->Slider(1)->value(), ValueToSlider(dialog->Row(1), 0x1000));
    // The slider fills the row between the label and the value text.
    EXPECT_EQ(dialog->Slider(0)->geometry(), QRect(100, 4, 196, 16));
    EXPECT_EQ(dialog->ValueText(2)->geometry(), QRect(304, 36, 90, 16));

    // A drag sends every step; the last one is what the plug-in gets.
    Listen();
    DragSlider(dialog->Slider(0), 0xC0);
    int level = dialog->Slider(0)->value();
    EXPECT_GT(level, 0x40);
    EXPECT_GT(Published(ChangeKind::ParameterChanged), 1);
    EXPECT_EQ(probe->GetParameterValue(ParameterGroupGlobal, 0, 1), level);
    EXPECT_TRUE(WaitFor([&] { return ProbeOf("Test Probe").level == level; })) << ProbeOf("Test Probe").level;
    // The text follows with the next refresh.
    s.Pump();
    EXPECT_EQ(dialog->ValueText(0)->text(), QString("%1%").arg(level * 100 / 0xFE));

    // Keys move sliders too: the scaled word to its top, the track volume
    // to its bottom.
    dialog->Slider(1)->setFocus();
    QTest::keyClick(dialog->Slider(1), Qt::Key_End);
    dialog->Slider(2)->setFocus();
    QTest::keyClick(dialog->Slider(2), Qt::Key_Home);
    EXPECT_TRUE(WaitFor([&] { return ProbeOf("Test Probe").wide == 0xFFFE && ProbeOf("Test Probe").volume == 0; }));
    s.Pump();
    EXPECT_EQ(dialog->ValueText(1)->text(), "65534");
    EXPECT_EQ(dialog->ValueText(2)->text(), "v0");

    QImage shot = dialog->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(394, 56));
    EXPECT_TRUE(shot.save(ScreenshotPath("parameters-dialog.png")));
}

TEST_F(ParametersDialogTest, RefreshesShowOtherWritersValuesAndWriteNothingBack)
{
    CParametersDlg* dialog = Dialogs().Show(probe);
    ASSERT_TRUE(dialog);
    Listen();
    // Values set as a pattern or MIDI would: the next pump shows them. The
    // scaled row's slider lands on a position whose value is one lower; a
    // write-back would store that.
    probe->SetParameterValue(ParameterGroupGlobal, 0, 2, 0x1235);
    probe->SetParameterValue(ParameterGroupTrack, 0, 0, 0x11);
    s.Pump();
    EXPECT_EQ(dialog->ValueText(1)->text(), "4661");
    EXPECT_EQ(dialog->Slider(1)->value(), ValueToSlider(dialog->Row(1), 0x1235));
    EXPECT_EQ(dialog->Slider(2)->value(), 0x11);
    EXPECT_EQ(Published(ChangeKind::ParameterChanged), 0);
    EXPECT_EQ(probe->GetParameterValue(ParameterGroupGlobal, 0, 2), 0x1235);
    EXPECT_EQ(probe->GetParameterValue(ParameterGroupTrack, 0, 0), 0x11);

    // A hidden dialog is refreshed as well.
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    probe->SetParameterValue(ParameterGroupGlobal, 0, 1, 0xFE);
    s.Pump();
    EXPECT_EQ(dialog->ValueText(0)->text(), "100%");
    EXPECT_EQ(Published(ChangeKind::ParameterChanged), 0);
}

TEST_F(ParametersDialogTest, RowsAreRebuiltWhenInputsAndTracksChange)
{
    CParametersDlg* master = Dialogs().Show(s.Master());
    ASSERT_TRUE(master);
    EXPECT_EQ(Labels(*master), (std::vector<std::string>{"a-P", "p-P", "Volume", "BPM", "TPB"}));
    EXPECT_EQ(master->ValueText(0)->text(), "0.0dB (100%)");
    EXPECT_EQ(master->ValueText(1)->text(), "C");
    EXPECT_EQ(master->ValueText(3)->text(), "125");

    CHostMachine* fx = s.Add("Test Effect", "Fx");
    ASSERT_TRUE(s.Session().Machines().Connect(fx, s.Master(), 8192));
    EXPECT_EQ(Labels(*master), (std::vector<std::string>{"a-P", "p-P", "a-Fx", "p-Fx", "Volume", "BPM", "TPB"}));
    EXPECT_EQ(master->size(), QSize(394, 16 * 7 + 8));
    EXPECT_EQ(master->ValueText(3)->text(), "50L");
    // The master's pan slider is scaled: position = pan / 2.
    EXPECT_EQ(master->Slider(3)->maximum(), 16384);
    EXPECT_EQ(master->Slider(3)->value(), 4096);

    CParametersDlg* effect = Dialogs().Show(fx);
    ASSERT_TRUE(effect);
    EXPECT_EQ(Labels(*effect), (std::vector<std::string>{"Level", "Wide", "0-Volume"}));
    ASSERT_TRUE(s.Session().Machines().Connect(probe, fx, 16384));
    ASSERT_EQ(s.Session().Parameters().SetTrackCount(fx, 3), 3);
    EXPECT_EQ(Labels(*effect), (std::vector<std::string>{"a-P", "Level", "Wide", "0-Volume", "1-Volume", "2-Volume"}));
    EXPECT_EQ(effect->size(), QSize(394, 16 * 6 + 8));

    // The amp row moves the connection's amp.
    DragSlider(effect->Slider(0), 4000);
    int amp = effect->Slider(0)->value();
    EXPECT_LT(amp, 16384);
    EXPECT_EQ(fx->GetParameterValue(ParameterGroupInput, 0, 0), amp);

    ASSERT_TRUE(s.Session().Machines().Disconnect(probe, s.Master()));
    EXPECT_EQ(Labels(*master), (std::vector<std::string>{"a-Fx", "p-Fx", "Volume", "BPM", "TPB"}));
    ASSERT_EQ(s.Session().Parameters().SetTrackCount(fx, 1), 1);
    EXPECT_EQ(Labels(*effect), (std::vector<std::string>{"a-P", "Level", "Wide", "0-Volume"}));
}

TEST_F(ParametersDialogTest, AGeneratorWithoutInputsOrStateParametersGetsAnEmptyDialog)
{
    CHostMachine* bare = s.Add("Test Bare", "Bare");
    CParametersDlg* dialog = Dialogs().Show(bare);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->RowCount(), 0);
    EXPECT_EQ(dialog->size(), QSize(394, 8));
}

TEST_F(ParametersDialogTest, EnterHidesAndKeepsTheDialogEscapeAndTheCloseBoxEndIt)
{
    QPointer<CParametersDlg> dialog = Dialogs().Show(probe);
    ASSERT_TRUE(dialog);
    QTest::keyClick(dialog, Qt::Key_Enter);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Dialogs().Find(probe), dialog.data());
    EXPECT_EQ(Dialogs().Show(probe), dialog.data());
    EXPECT_TRUE(dialog->isVisible());

    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(Dialogs().Find(probe), nullptr);
    EXPECT_TRUE(WaitFor([&] { return dialog.isNull(); }));

    dialog = Dialogs().Show(probe);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->close());
    EXPECT_EQ(Dialogs().Find(probe), nullptr);
    EXPECT_TRUE(WaitFor([&] { return dialog.isNull(); }));
    // A new one is made on demand.
    EXPECT_NE(Dialogs().Show(probe), nullptr);
}

TEST_F(ParametersDialogTest, TheDialogIsClosedBeforeItsMachineIsRemoved)
{
    // Told as the machine is being removed, while it still exists: by then
    // its dialog must have let go of it.
    std::vector<std::string> lateDialogs;
    subscription = s.Session().Changes().Subscribe([&](const SongChange& c) {
        if (c.kind == ChangeKind::MachineRemoving && Dialogs().Find(c.machine))
            lateDialogs.push_back(const_cast<CHostMachine*>(c.machine)->GetName());
    });
    auto showAll = [&](const std::vector<CHostMachine*>& machines) {
        std::vector<QPointer<CParametersDlg>> shown;
        for (CHostMachine* m : machines)
            shown.emplace_back(Dialogs().Show(m));
        return shown;
    };
    auto allGone = [](const std::vector<QPointer<CParametersDlg>>& dialogs) {
        return WaitFor([&] { return std::all_of(dialogs.begin(), dialogs.end(), [](auto& d) { return d.isNull(); }); });
    };

    // The remove edit.
    auto dialogs = showAll({probe});
    ASSERT_TRUE(dialogs[0]);
    ASSERT_TRUE(s.Session().Machines().RemoveMachine(probe));
    EXPECT_FALSE(dialogs[0]->isVisible());
    EXPECT_EQ(dialogs[0]->Machine(), nullptr);
    EXPECT_EQ(dialogs[0]->RowCount(), 0);
    EXPECT_TRUE(allGone(dialogs));

    // File New keeps the master's dialog, rebuilt without its inputs.
    CHostMachine* a = s.Add("Test Probe", "A");
    CHostMachine* b = s.Add("Test Effect", "B");
    ASSERT_TRUE(s.Session().Machines().Connect(a, s.Master(), 16384));
    dialogs = showAll({a, b});
    QPointer<CParametersDlg> master = Dialogs().Show(s.Master());
    EXPECT_EQ(master->RowCount(), 5);
    s.studio.prompts.saveAnswers = {SaveAnswer::No};
    s.studio.app->OnFileNew();
    EXPECT_TRUE(allGone(dialogs));
    ASSERT_TRUE(master);
    EXPECT_EQ(Labels(*master), (std::vector<std::string>{"Volume", "BPM", "TPB"}));

    // File Open of a song that loads, then of a file that is no song file.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("quom-params-" + std::to_string(getpid()) + ".qsn")).string();
    a = s.Add("Test Probe", "A");
    s.studio.prompts.saveName = path;
    ASSERT_TRUE(s.studio.app->OnFileSaveAs());
    dialogs = showAll({a, s.Add("Test Effect", "B")});
    s.studio.prompts.openName = path;
    s.studio.prompts.saveAnswers = {SaveAnswer::No};
    s.studio.app->OnFileOpen();
    EXPECT_TRUE(allGone(dialogs));
    CHostMachine* loaded = s.Session().Song().FindMachine("A");
    ASSERT_TRUE(loaded);
    dialogs = showAll({loaded});
    // A file that is no sound song file leaves the song, and so its
    // machines' dialogs, as they were.
    std::filesystem::resize_file(path, 40);
    s.studio.prompts.saveAnswers = {SaveAnswer::No};
    s.studio.app->OnFileOpen();
    for (const auto& dialog : dialogs)
        EXPECT_TRUE(dialog);
    EXPECT_EQ(s.Session().Song().FindMachine("A"), loaded);
    std::filesystem::remove(path);

    EXPECT_TRUE(lateDialogs.empty()) << lateDialogs.front();
    EXPECT_TRUE(master);
}

TEST_F(ParametersDialogTest, TheRowMenuBindsAndUnbindsThroughTheSessionAndEveryListenerHearsIt)
{
    CParametersDlg* dialog = Dialogs().Show(probe);
    ASSERT_TRUE(dialog);
    dialog->raise();
    auto rightClick = [&](int row) { return RightClick(dialog->Slider(row), dialog->Slider(row)->rect().center()); };
    auto texts = [](QMenu* menu) {
        std::vector<std::string> items;
        for (QAction* action : menu->actions())
            items.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
        return items;
    };
    // A real click on the item; the command runs once the menu is done.
    auto choose = [&](int row, const QString& item) {
        QMenu* menu = rightClick(row);
        if (!menu || !ClickItem(menu, item))
            return false;
        const bool closed = WaitFor([] { return QApplication::activePopupWidget() == nullptr; });
        QApplication::processEvents();
        return closed;
    };
    const QString bindTo = "&Bind to MIDI Controller" + SubmenuMark;

    // No controllers named: the greyed item, which takes no click.
    QMenu* menu = rightClick(1);
    ASSERT_TRUE(menu);
    EXPECT_EQ(dialog->MenuRow(), 1);
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"&Bind to MIDI Controller", "&Unbind All"}));
    EXPECT_EQ(texts(menu->actions()[0]->menu()), (std::vector<std::string>{"(no controllers defined) (off)"}));
    EXPECT_FALSE(ClickItem(menu, bindTo + "(no controllers defined)"));
    while (QWidget* popup = QApplication::activePopupWidget())
        QTest::keyClick(popup, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !dialog->findChild<QMenu*>("ParamMenu"); }));

    s.Session().MidiControllers().SetEntries({{0, 7, "Knob"}, {2, 10, "Fader"}});
    auto device = std::make_unique<platform::FakeMidiIn>();
    platform::FakeMidiIn* fake = device.get();
    s.Session().OpenMidiInput(std::move(device));
    CMidiInput* midi = s.Session().MidiInput();
    menu = rightClick(0);
    ASSERT_TRUE(menu);
    EXPECT_EQ(texts(menu->actions()[0]->menu()), (std::vector<std::string>{"Knob", "Fader"}));
    while (QWidget* popup = QApplication::activePopupWidget())
        QTest::keyClick(popup, Qt::Key_Escape);
    Listen();
    // Nothing binds, and nothing is told, while no device is open.
    ASSERT_TRUE(choose(0, bindTo + "Knob"));
    EXPECT_TRUE(midi->GetBindings(0, 7).empty());
    EXPECT_EQ(Published(ChangeKind::MidiBindingsChanged), 0);

    ASSERT_TRUE(midi->Open(0));
    ASSERT_TRUE(choose(0, bindTo + "Knob"));
    EXPECT_EQ(Published(ChangeKind::MidiBindingsChanged), 1);
    ASSERT_TRUE(choose(2, bindTo + "Fader"));
    EXPECT_EQ(dialog->MenuRow(), 2);
    EXPECT_EQ(Published(ChangeKind::MidiBindingsChanged), 2);
    EXPECT_EQ(midi->GetBindings(0, 7), (std::vector<CMidiBinding>{{probe, ParameterGroupGlobal, 0, 1}}));
    EXPECT_EQ(midi->GetBindings(2, 10), (std::vector<CMidiBinding>{{probe, ParameterGroupTrack, 0, 0}}));

    // The bound controller moves the value, and the dialog shows it.
    ASSERT_TRUE(fake->Deliver(0xB0, 7, 127));
    ASSERT_TRUE(midi->WaitUntilHandled(std::chrono::seconds(10)));
    s.Pump();
    EXPECT_EQ(dialog->Slider(0)->value(), 0xFE);
    EXPECT_EQ(dialog->ValueText(0)->text(), "100%");

    ASSERT_TRUE(choose(1, "&Unbind All"));
    EXPECT_EQ(Published(ChangeKind::MidiBindingsChanged), 3);
    EXPECT_TRUE(midi->GetBindings(0, 7).empty());
    EXPECT_TRUE(midi->GetBindings(2, 10).empty());
    EXPECT_TRUE(StudioGoesOn(*s.studio.app));
}

}  // namespace
