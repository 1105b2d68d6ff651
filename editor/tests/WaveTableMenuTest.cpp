// The wave table window's level menu as a user meets it: a real right-click
// on the levels, a real click on each item, the import's file dialog
// answered both ways; afterwards the studio goes on.
#include "MenuTestSupport.h"
#include "TestApp.h"

#include "core/edits/WaveEdits.h"
#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/SongFrame.h"
#include "ui/wavetable/WaveTableView.h"

#include <wave/Wave.h>

#include <QDataStream>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A short sine as a PCM WAV file, 16-bit mono unless asked otherwise.
bool WriteTone(const QString& path, int channels = 1, int bits = 16)
{
    // The tone is 2205 frames at 22050 Hz, a tenth of a second; frame is the bytes per frame: 2
    // for 16-bit mono, 4 for 16-bit stereo, 1 for 8-bit mono.
    constexpr int Rate = 22050;
    constexpr int Count = 2205;
    const int frame = channels * bits / 8;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    auto tag = [&](const char* four) { out.writeRawData(four, 4); };
    tag("RIFF");
    // The RIFF size counts everything after itself: 4 bytes of "WAVE", 24 of the fmt chunk and 8
    // of the data header make 36, so 16-bit mono gives 36 + 2 * 2205 = 4446.
    out << quint32(36 + frame * Count);
    tag("WAVE");
    tag("fmt ");
    // The fmt body is 16 bytes: format 1 (PCM), channels, rate, bytes per second (frame * Rate,
    // 44100 for 16-bit mono), block align (frame) and bits per sample.
    out << quint32(16) << quint16(1) << quint16(channels) << quint32(Rate) << quint32(frame * Rate) << quint16(frame)
        << quint16(bits);
    tag("data");
    out << quint32(frame * Count);
    for (int i = 0; i < Count; ++i)
        for (int c = 0; c < channels; ++c) {
            // A 440 Hz sine, with the same value written to every channel; 8-bit samples are
            // unsigned around 128 with amplitude 100, and 16-bit ones are signed with amplitude
            // 12000, well inside their range.
            const double value = std::sin(2.0 * M_PI * 440.0 * i / Rate);
            if (bits == 8)
                out << quint8(128 + std::lround(100.0 * value));
            else
                out << qint16(std::lround(12000.0 * value));
        }
    // Any failed write leaves the stream status not Ok, so a short file is reported as false.
    return out.status() == QDataStream::Ok;
}

}  // namespace

TEST(WaveTableMenu, ImportAnsweredBothWaysThenTheLevelDeleted)
{
    QTemporaryDir here;
    ASSERT_TRUE(here.isValid());
    const QString tone = here.filePath("Tone.wav");
    ASSERT_TRUE(WriteTone(tone));
    TestStudio studio(NoTipAtStartup, EDITOR_TEST_PROGRAM, nullptr, MachineViewAnswers::StudioDialogs);
    ASSERT_TRUE(studio.Start());
    CMainFrame& frame = *studio.app->MainFrame();
    frame.showNormal();
    frame.resize(1000, 760);
    studio.app->Commands().Execute(cmd::ViewWaveTable);
    auto* view = dynamic_cast<CWaveTableView*>(frame.Window(SongWindow::WaveTable)->widget());
    ASSERT_NE(view, nullptr);
    CWaveEdits& waves = studio.app->Session().Waves();
    ASSERT_TRUE(waves.LoadWave(0, tone.toStdString(), "tone"));
    view->SlotList()->setCurrentRow(0);
    QTreeWidget* levels = view->LevelList();
    // Loading the wave alone is not enough; the level list must also be shown with the one layer
    // before the menu is used on it.
    ASSERT_TRUE(TestStudio::RunUntil([&] { return levels->isVisible() && levels->topLevelItemCount() == 1; }));
    // Counts 0 while slot 0 has no wave, so the wait below fails instead of dereferencing null.
    auto layerCount = [&] { return waves.Wave(0) ? waves.Wave(0)->LayerCount() : 0; };

    // Each row gives the menu item's text as the menu spells it, the answer for the dialog it
    // opens, and the layer count expected afterwards: Escape cancels the import (1), typing the
    // tone's path adds a second level (2), and the delete removes it (1).
    struct {
        const char* item;
        DialogAnswer answer;  // null: no dialog
        int layers;
    } steps[] = {
        {"&Import wave...", PressKey(Qt::Key_Escape), 1},
        {"&Import wave...", TypeAndEnter(tone), 2},
        {"&Deletel level", nullptr, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.item);
        // Once there are two levels the second is selected, so the delete step removes the
        // imported level and leaves the first.
        if (levels->topLevelItemCount() > 1)
            levels->setCurrentItem(levels->topLevelItem(1));
        std::unique_ptr<DialogAnswerer> answerer;
        // The answerer exists before the click, so it is already waiting when the file dialog
        // opens.
        if (step.answer)
            answerer = std::make_unique<DialogAnswerer>(std::vector<DialogAnswer>{step.answer});
        // This point lies inside the first row of the level list, where the level menu is opened.
        QMenu* menu = RightClick(levels->viewport(), QPoint(20, 8));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(ClickItem(menu, step.item));
        if (answerer) {
            ASSERT_TRUE(answerer->WaitUntilAnswered());
            EXPECT_EQ(answerer->Titles(), std::vector<std::string>{"Import wave"});
        }
        // The layer count is checked in the wave itself and then in the list, so both the edit and
        // the window's refresh are seen.
        EXPECT_TRUE(TestStudio::RunUntil([&] { return layerCount() == step.layers; }, 5000)) << layerCount();
        EXPECT_EQ(levels->topLevelItemCount(), step.layers);
    }
    EXPECT_TRUE(StudioGoesOn(*studio.app));
    EXPECT_TRUE(CloseStudio(*studio.app));
}

// A file the table cannot take, imported from the level menu: the message
// says why on its second line, and the wave keeps its one level.
TEST(WaveTableMenu, AnImportThatFailsSaysWhy)
{
    QTemporaryDir here;
    ASSERT_TRUE(here.isValid());
    const QString tone = here.filePath("Tone.wav");
    ASSERT_TRUE(WriteTone(tone));
    const QString stereo = here.filePath("Stereo.wav");
    ASSERT_TRUE(WriteTone(stereo, 2, 16));
    const QString eight = here.filePath("Eight.wav");
    ASSERT_TRUE(WriteTone(eight, 1, 8));
    const QString text = here.filePath("Text.wav");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a wave at all");
    }
    TestStudio studio(NoTipAtStartup, EDITOR_TEST_PROGRAM, nullptr, MachineViewAnswers::StudioDialogs);
    ASSERT_TRUE(studio.Start());
    CMainFrame& frame = *studio.app->MainFrame();
    frame.showNormal();
    frame.resize(1000, 760);
    studio.app->Commands().Execute(cmd::ViewWaveTable);
    auto* view = dynamic_cast<CWaveTableView*>(frame.Window(SongWindow::WaveTable)->widget());
    ASSERT_NE(view, nullptr);
    CWaveEdits& waves = studio.app->Session().Waves();
    ASSERT_TRUE(waves.LoadWave(0, tone.toStdString(), "tone"));
    view->SlotList()->setCurrentRow(0);
    QTreeWidget* levels = view->LevelList();
    ASSERT_TRUE(TestStudio::RunUntil([&] { return levels->isVisible() && levels->topLevelItemCount() == 1; }));

    // Stereo and 8-bit files fail with the same text; the second line, after the newline, gives
    // the reason.
    const std::string onlyMono = "CWave::Load() failed\nOnly 16bit mono waves are supported";
    const struct {
        QString file;
        std::string message;
    } imports[] = {
        {stereo, onlyMono},
        {eight, onlyMono},
        {text, "CWave::Load() failed\nThe file is damaged or is not a wave file"},
    };
    for (const auto& import : imports) {
        SCOPED_TRACE(import.file.toStdString());
        std::string shown;
        auto read = [&](QWidget* box) {
            if (auto* message = qobject_cast<QMessageBox*>(box))
                shown = message->text().toStdString();
        };
        // Answers are used in order: the path goes into the file dialog, then the message box's
        // text is read into shown before Return closes it.
        DialogAnswerer answerer({TypeAndEnter(import.file), Then(read, PressKey(Qt::Key_Return))});
        QMenu* menu = RightClick(levels->viewport(), QPoint(20, 8));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(ClickItem(menu, "&Import wave..."));
        ASSERT_TRUE(answerer.WaitUntilAnswered());
        // The file dialog comes first, then the error box with the program's title.
        EXPECT_EQ(answerer.Titles(), (std::vector<std::string>{"Import wave", "Quom"}));
        EXPECT_EQ(shown, import.message);
        // A refused import leaves the wave with the single level loaded above.
        EXPECT_EQ(waves.Wave(0)->LayerCount(), 1);
    }
    // After three failed imports the studio must still respond and close normally.
    EXPECT_TRUE(StudioGoesOn(*studio.app));
    EXPECT_TRUE(CloseStudio(*studio.app));
}
