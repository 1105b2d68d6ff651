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
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A short 16-bit mono sine as a WAV file.
bool WriteTone(const QString& path)
{
    constexpr int Rate = 22050;
    constexpr int Count = 2205;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    auto tag = [&](const char* four) { out.writeRawData(four, 4); };
    tag("RIFF");
    out << quint32(36 + 2 * Count);
    tag("WAVE");
    tag("fmt ");
    out << quint32(16) << quint16(1) << quint16(1) << quint32(Rate) << quint32(2 * Rate) << quint16(2) << quint16(16);
    tag("data");
    out << quint32(2 * Count);
    for (int i = 0; i < Count; ++i)
        out << qint16(std::lround(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / Rate)));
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
    ASSERT_TRUE(TestStudio::RunUntil([&] { return levels->isVisible() && levels->topLevelItemCount() == 1; }));
    auto layerCount = [&] { return waves.Wave(0) ? waves.Wave(0)->LayerCount() : 0; };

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
        if (levels->topLevelItemCount() > 1)
            levels->setCurrentItem(levels->topLevelItem(1));
        std::unique_ptr<DialogAnswerer> answerer;
        if (step.answer)
            answerer = std::make_unique<DialogAnswerer>(std::vector<DialogAnswer>{step.answer});
        QMenu* menu = RightClick(levels->viewport(), QPoint(20, 8));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(ClickItem(menu, step.item));
        if (answerer) {
            ASSERT_TRUE(answerer->WaitUntilAnswered());
            EXPECT_EQ(answerer->Titles(), std::vector<std::string>{"Import wave"});
        }
        EXPECT_TRUE(TestStudio::RunUntil([&] { return layerCount() == step.layers; }, 5000)) << layerCount();
        EXPECT_EQ(levels->topLevelItemCount(), step.layers);
    }
    EXPECT_TRUE(StudioGoesOn(*studio.app));
    EXPECT_TRUE(CloseStudio(*studio.app));
}
