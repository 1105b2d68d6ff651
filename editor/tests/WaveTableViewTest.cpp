// The wave table window in the studio under Qt's offscreen platform,
// driven with mouse and key events: real wave files made by sox and
// espeak-ng in the wave directories, loaded, refused, pasted, edited,
// previewed (heard by the driver while the song is stopped), found again
// when a song's wave has moved, and a screenshot.
#include "DialogTestSupport.h"
#include "core/WaveTestFiles.h"

#include "core/edits/MachineEdits.h"
#include "core/edits/WaveEdits.h"
#include "core/session/SongSession.h"
#include "core/wavetable/WaveTableText.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/SongFrame.h"
#include "ui/wavetable/WaveTableView.h"

#include <player/Playback.h>
#include <player/Player.h>
#include <song/Song.h>
#include <wave/Wave.h>
#include <wavefile/ClipboardWave.h>
#include <wavefile/WaveFileMessages.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What the player hands the driver, block by block on the driver's thread:
// how many blocks came, and the loudest sample since it was last forgotten.
class DriverBlocks final : public IPlayerBlockSink {
public:
    void WriteBlock(const float* stereo, int frames) noexcept override
    {
        float peak = 0.0f;
        for (int i = 0; i < 2 * frames; ++i)
            peak = std::max(peak, std::fabs(stereo[i]));
        const int level = static_cast<int>(std::min(peak, 1e9f));
        int seen = loudest.load(std::memory_order_relaxed);
        while (level > seen && !loudest.compare_exchange_weak(seen, level, std::memory_order_relaxed)) {
        }
        blocks.fetch_add(1, std::memory_order_release);
    }
    int Loudest() const { return loudest.load(std::memory_order_relaxed); }
    void Forget() { loudest.store(0, std::memory_order_relaxed); }
    // Until count more blocks have come.
    bool WaitForBlocks(int count)
    {
        const int until = blocks.load(std::memory_order_acquire) + count;
        return WaitFor([&] { return blocks.load(std::memory_order_acquire) >= until; });
    }

private:
    std::atomic<int> blocks{0};
    std::atomic<int> loudest{0};
};

class WaveTableViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"sox", "espeak-ng"})
            if (!HaveTool(tool))
                GTEST_SKIP() << MissingToolText(tool);
        speech = waves.Speech("Voices/Hello.wav", "hello");
        tone = waves.Sine("Tone.WAV", 0.2, 22050);
        stereo = waves.Sine("Voices/Stereo.wav", 0.2, 44100, 2);
        eight = waves.Sine("Voices/Eight.wav", 0.2, 22050, 1, 8);
        ASSERT_FALSE(speech.empty() || tone.empty() || stereo.empty() || eight.empty());
        studio = std::make_unique<DialogStudio>("[Settings]\nnumWaveDirs=1\nWaveDir0=" + waves.Path().string() + "\n");
        ASSERT_TRUE(studio->started);
        CSongFrame* frame = studio->studio.app->MainFrame()->Window(SongWindow::WaveTable);
        ASSERT_NE(frame, nullptr);
        view = dynamic_cast<CWaveTableView*>(frame->widget());
        ASSERT_NE(view, nullptr);
        studio->studio.app->Commands().Execute(cmd::ViewWaveTable);
        // Focus moves (the edits take their values when left) need an
        // active window.
        QApplication::setActiveWindow(studio->studio.app->MainFrame());
    }
    void TearDown() override
    {
        studio.reset();
        QApplication::clipboard()->clear();
    }

    CScriptedPrompts& Prompts() { return studio->studio.prompts; }
    CWaveEdits& Waves() { return studio->Session().Waves(); }
    QPushButton* Button(WaveButton which) { return view->Button(which); }

    // Clicks, or double-clicks, the list's entry of that text.
    static void ClickEntry(QListWidget* list, const QString& text, bool twice = false)
    {
        QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        QPoint at = list->visualItemRect(found[0]).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    void TypeInto(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Leaving the field takes the value.
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_FALSE(edit->hasFocus());
    }

    CWaveTestFolder waves;
    std::string speech, tone, stereo, eight;
    // Before the studio: it outlives the driver, which may still be
    // writing a block to it as a test ends.
    DriverBlocks driver;
    std::unique_ptr<DialogStudio> studio;
    CWaveTableView* view = nullptr;
};

TEST_F(WaveTableViewTest, WavesFromTheDirectoryTreeAreLoadedPreviewedAndRefused)
{
    QListWidget* browser = view->Browser();
    const QString top = QString::fromStdString("(dir) " + waves.Path().string());
    ASSERT_EQ(browser->count(), 1);
    EXPECT_FALSE(Button(WaveButton::Parent)->isEnabled());
    EXPECT_FALSE(Button(WaveButton::Load)->isEnabled());
    ClickEntry(browser, top, true);
    ASSERT_EQ(browser->count(), 2);
    EXPECT_EQ(browser->item(0)->text(), "      tone.wav");
    EXPECT_EQ(browser->item(1)->text(), "(dir) voices");
    EXPECT_TRUE(Button(WaveButton::Parent)->isEnabled());
    // Right on a folder opens it.
    browser->setFocus();
    browser->setCurrentRow(1);
    QTest::keyClick(browser, Qt::Key_Right);
    ASSERT_EQ(browser->count(), 3);

    // Slot 3 gets the speech.
    view->SlotList()->setCurrentRow(2);
    EXPECT_FALSE(Button(WaveButton::Play)->isEnabled());
    ClickEntry(browser, "      hello.wav");
    ASSERT_TRUE(Button(WaveButton::Load)->isEnabled());
    QTest::mouseClick(Button(WaveButton::Load), Qt::LeftButton);
    EXPECT_TRUE(Prompts().messages.empty());
    EXPECT_EQ(view->SlotList()->item(2)->text(), "03. hello");
    EXPECT_EQ(view->SlotList()->currentRow(), 2);
    EXPECT_EQ(view->FileNameText()->text().toStdString(), speech);
    ASSERT_EQ(view->LevelList()->topLevelItemCount(), 1);
    EXPECT_EQ(view->LevelList()->topLevelItem(0)->text(0), "C-4");
    EXPECT_EQ(view->LevelList()->topLevelItem(0)->text(2), "22050");
    EXPECT_EQ(view->FormatCombo()->currentText(), wavetable::FormatItem);
    for (WaveButton which : {WaveButton::Play, WaveButton::Rename, WaveButton::Clear, WaveButton::Export})
        EXPECT_TRUE(Button(which)->isEnabled());
    EXPECT_FALSE(view->LoopBeginEdit()->isEnabled());

    // Files the format does not take are refused, and the slot keeps its wave.
    const CWave* hello = Waves().Wave(2);
    for (const char* refused : {"      stereo.wav", "      eight.wav"}) {
        Prompts().messages.clear();
        ClickEntry(browser, refused);
        QTest::keyClick(browser, Qt::Key_Backspace);
        EXPECT_EQ(Prompts().messages, std::vector<std::string>{wavemsg::LoadWaveFailed}) << refused;
        EXPECT_EQ(Waves().Wave(2), hello);
    }

    // A double-click on a file previews it on the built-in voice.
    Prompts().messages.clear();
    ClickEntry(browser, "      hello.wav", true);
    EXPECT_TRUE(Prompts().messages.empty());
    ASSERT_NE(Waves().PreviewWave(), nullptr);
    EXPECT_NE(Waves().PreviewWave(), hello);
    EXPECT_TRUE(studio->studio.app->Session().Playback().preview.Owned());
    QTest::mouseClick(Button(WaveButton::Stop), Qt::LeftButton);
    EXPECT_EQ(Waves().PreviewWave(), nullptr);
    // The slot's wave through the built-in voice ("<none>"), then cleared:
    // the voice lets go first.
    QTest::mouseClick(Button(WaveButton::Play), Qt::LeftButton);
    EXPECT_EQ(Waves().PreviewWave(), hello);
    QTest::mouseClick(Button(WaveButton::Clear), Qt::LeftButton);
    EXPECT_EQ(Waves().PreviewWave(), nullptr);
    EXPECT_EQ(view->SlotList()->item(2)->text(), "03. ");
    EXPECT_FALSE(Button(WaveButton::Play)->isEnabled());

    QTest::keyClick(browser, Qt::Key_Left);
    QTest::mouseClick(Button(WaveButton::Parent), Qt::LeftButton);
    EXPECT_EQ(browser->count(), 1);
    EXPECT_FALSE(Button(WaveButton::Parent)->isEnabled());
}

TEST_F(WaveTableViewTest, TheMachineListOffersMachinesThatPlayWaves)
{
    ASSERT_TRUE(Waves().LoadWave(0, tone, "tone"));
    ASSERT_NE(studio->Add("Test Probe", "Probe"), nullptr);
    ASSERT_NE(studio->Add("Vantrel Tracker", "Tracker"), nullptr);
    ASSERT_NE(studio->Add("Test Waves", "Waves"), nullptr);
    // Filled when the window is activated.
    EXPECT_EQ(view->MachineCombo()->count(), 1);
    studio->studio.app->Commands().Execute(cmd::ViewMachines);
    studio->studio.app->Commands().Execute(cmd::ViewWaveTable);
    QComboBox* combo = view->MachineCombo();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "<none>");
    EXPECT_EQ(combo->itemText(1), "Tracker");
    EXPECT_EQ(combo->itemText(2), "Waves");
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_End);
    EXPECT_EQ(view->Model().MachineChoice(), 2);
    view->SlotList()->setCurrentRow(0);
    QTest::mouseClick(Button(WaveButton::Play), Qt::LeftButton);
    EXPECT_EQ(Prompts().messages, std::vector<std::string>{"Sorry, Waves doesn't support wave playing."});
}

// Play, and a double-click on a slot, with the song stopped in each way a
// user stops it: the driver gets the wave (a 16-bit wave file and an
// instrument file) through the built-in voice and through a tracker, and
// St&op silences it.
TEST_F(WaveTableViewTest, PlayIsHeardByTheDriverWhileTheSongIsStopped)
{
    const std::string sine = waves.Sine("Preview/Sine.wav", 1.0, 22050);
    const std::string instrument = waves.Instrument("Preview/Organ.xi", "organ", 1.0, 330);
    ASSERT_FALSE(sine.empty() || instrument.empty());
    CMainFrame& frame = *studio->studio.app->MainFrame();
    CCommandRouter& commands = studio->studio.app->Commands();
    auto fillSong = [&] {
        ASSERT_TRUE(Waves().LoadWave(0, sine, "sine"));
        ASSERT_TRUE(Waves().LoadWave(1, instrument, "organ"));
        CHostMachine* tracker = studio->Add("Vantrel Tracker", "Tracker");
        ASSERT_NE(tracker, nullptr);
        ASSERT_TRUE(studio->Session().Machines().Connect(tracker, studio->Master(), 16384));
    };
    fillSong();
    const std::string song = (waves.Path() / "preview.qsn").string();
    Prompts().saveName = song;
    ASSERT_TRUE(studio->studio.app->OnFileSaveAs());

    struct Stopped {
        const char* how;
        std::function<void()> stop;
    };
    const Stopped rows[] = {
        {"never played", [] {}},
        {"paused",
         [&] {
             frame.Action(cmd::Play)->trigger();
             frame.Action(cmd::Pause)->trigger();
         }},
        {"a close cancelled",
         [&] {
             Prompts().saveAnswers = {SaveAnswer::Cancel};
             EXPECT_FALSE(frame.close());
         }},
        {"a song opened",
         [&] {
             Prompts().openName = song;
             Prompts().saveAnswers = {SaveAnswer::No};
             studio->studio.app->OnFileOpen();
         }},
        {"File New",
         [&] {
             Prompts().saveAnswers = {SaveAnswer::No};
             studio->studio.app->OnFileNew();
             fillSong();
         }},
    };
    studio->Session().Player()->SetBlockSink(&driver);
    for (const Stopped& row : rows) {
        row.stop();
        ASSERT_FALSE(studio->Session().Song().IsPlaying()) << row.how;
        // The machine list is filled as the window becomes active.
        commands.Execute(cmd::ViewMachines);
        commands.Execute(cmd::ViewWaveTable);
        ASSERT_EQ(view->MachineCombo()->count(), 2) << row.how;
        const QString slots[] = {"01. sine", "02. organ"};
        for (int voice = 0; voice < 2; ++voice) {
            view->MachineCombo()->setFocus();
            QTest::keyClick(view->MachineCombo(), voice == 0 ? Qt::Key_Home : Qt::Key_End);
            ASSERT_EQ(view->Model().MachineChoice(), voice);
            for (int slot = 0; slot < 2; ++slot) {
                const std::string what = std::string(row.how) + ", " + (voice ? "the tracker" : "the built-in voice") +
                                         ", " + slots[slot].toStdString();
                driver.Forget();
                // A double-click on the slot plays as Play does.
                const bool twice = (slot + voice) % 2 == 1;
                ClickEntry(view->SlotList(), slots[slot], twice);
                if (!twice)
                    QTest::mouseClick(Button(WaveButton::Play), Qt::LeftButton);
                EXPECT_TRUE(WaitFor([&] { return driver.Loudest() > 1000; })) << what << ": silent";
                QTest::mouseClick(Button(WaveButton::Stop), Qt::LeftButton);
                // A block rendered before the stop may still be on its way.
                ASSERT_TRUE(driver.WaitForBlocks(2)) << what;
                driver.Forget();
                ASSERT_TRUE(driver.WaitForBlocks(2)) << what;
                EXPECT_EQ(driver.Loudest(), 0) << what << ": still heard after St&op";
            }
        }
    }
    studio->Session().Player()->SetBlockSink(nullptr);
    EXPECT_TRUE(Prompts().messages.empty());
    // Play still starts the song.
    frame.Action(cmd::Play)->trigger();
    EXPECT_TRUE(studio->Session().Song().IsPlaying());
}

TEST_F(WaveTableViewTest, ValuesAreEditedAndSetFromCodeWithoutDrift)
{
    ASSERT_TRUE(Waves().LoadWave(0, tone, "tone"));
    ASSERT_TRUE(Waves().LoadWave(1, speech, "hello"));
    CWave* wave = Waves().Wave(0);
    const int count = wave->Layer(0)->sampleCount;
    // Showing a slot never writes its volume back.
    for (int row : {1, 0, 1, 0}) {
        view->SlotList()->setCurrentRow(row);
        EXPECT_EQ(view->VolumeSlider()->value(), 10922);
    }
    EXPECT_EQ(wave->volume, 1.0f);
    EXPECT_EQ(Waves().Wave(1)->volume, 1.0f);
    DragSlider(view->VolumeSlider(), 0);
    EXPECT_NEAR(wave->volume, std::pow(10.0f, -48.0f / 20.0f), 1e-5);

    TypeInto(view->RateEdit(), "8000");
    EXPECT_EQ(wave->Layer(0)->samplesPerSecond, 44100);
    EXPECT_EQ(view->RateEdit()->text(), "44100");
    EXPECT_EQ(view->LevelList()->topLevelItem(0)->text(2), "44100");

    QTest::mouseClick(view->LoopBox(), Qt::LeftButton);
    EXPECT_EQ(wave->flags & WaveFlagLoop, WaveFlagLoop);
    ASSERT_TRUE(view->LoopBeginEdit()->isEnabled());
    TypeInto(view->LoopBeginEdit(), "-7");
    EXPECT_EQ(view->LoopBeginEdit()->text(), "0");
    TypeInto(view->LoopBeginEdit(), "100");
    EXPECT_EQ(wave->Layer(0)->loopStart, 100);
    // Past the end: the question, answered No, then Yes.
    Prompts().yesNoAnswers = {false, true};
    TypeInto(view->LoopEndEdit(), QString::number(count + 500));
    EXPECT_EQ(view->LoopEndEdit()->text(), QString::number(count));
    TypeInto(view->LoopEndEdit(), QString::number(count + 500));
    EXPECT_EQ(wave->Layer(0)->sampleCount, count + 500);
    EXPECT_EQ(view->LevelList()->topLevelItem(0)->text(4), QString::number(count + 500));
    ASSERT_EQ(Prompts().questions.size(), 2u);
    EXPECT_EQ(Prompts().questions[0], std::string("Vira!: ") + wavetable::ExpandQuestion);

    // The root is typed in place; a text that is no note is not taken.
    QTreeWidget* levels = view->LevelList();
    for (auto [typed, shown, root] : {std::tuple{"H-4", "C-4", 0x41}, std::tuple{"c#5", "C#5", 0x52}}) {
        const QPoint at = levels->visualItemRect(levels->topLevelItem(0)).center();
        QTest::mouseClick(levels->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(levels->viewport(), Qt::LeftButton, {}, at);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->parentWidget(), levels->viewport());
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The list commits a typed item once back in its event loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(wave->Layer(0)->rootNote, root) << typed;
        EXPECT_EQ(levels->topLevelItem(0)->text(0), shown) << typed;
    }

    // A further level from the context menu, then deleted again.
    Prompts().fileName = speech;
    view->ShowLevelMenu(levels->viewport()->mapToGlobal(QPoint(10, 10)));
    QMenu* menu = view->LevelMenu();
    ASSERT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[1]->text(), "&Deletel level");
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    // The command runs once the menu is done with the key.
    QApplication::processEvents();
    ASSERT_EQ(wave->LayerCount(), 2);
    EXPECT_EQ(levels->topLevelItemCount(), 2);
    EXPECT_EQ(levels->topLevelItem(1)->text(0), "C-9");
    levels->setCurrentItem(levels->topLevelItem(1));
    view->ShowLevelMenu(levels->viewport()->mapToGlobal(QPoint(10, 10)));
    menu->actions()[1]->trigger();
    menu->hide();
    QApplication::processEvents();
    EXPECT_EQ(wave->LayerCount(), 1);
    EXPECT_EQ(levels->topLevelItemCount(), 1);

    Prompts().nameAnswer = "Beep";
    QTest::mouseClick(Button(WaveButton::Rename), Qt::LeftButton);
    EXPECT_EQ(wave->name, "Beep");
    EXPECT_EQ(view->SlotList()->item(0)->text(), "01. Beep");
    ASSERT_EQ(Prompts().nameQuestions.size(), 1u);
    EXPECT_EQ(Prompts().nameQuestions[0], "Rename Wave: tone");
}

TEST_F(WaveTableViewTest, TheClipboardCarriesSixteenBitMonoWaves)
{
    CCommandRouter& router = studio->studio.app->Commands();
    EXPECT_FALSE(Button(WaveButton::Paste)->isEnabled());
    auto offer = [](const std::vector<uint8_t>& bytes, const char* type) {
        auto* data = new QMimeData;
        data->setData(type,
                      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
        QApplication::clipboard()->setMimeData(data);
    };
    view->SlotList()->setCurrentRow(9);
    for (const std::string& refused : {stereo, eight}) {
        offer(FileBytes(refused), "audio/wav");
        EXPECT_TRUE(Button(WaveButton::Paste)->isEnabled());
        QTest::mouseClick(Button(WaveButton::Paste), Qt::LeftButton);
        EXPECT_EQ(Waves().Wave(9), nullptr) << refused;
    }
    EXPECT_TRUE(Prompts().messages.empty());
    offer(FileBytes(speech), "audio/x-wav");
    EXPECT_TRUE(router.Update(cmd::EditPaste).enabled);
    ASSERT_TRUE(router.Execute(cmd::EditPaste));
    CWave* pasted = Waves().Wave(9);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(view->SlotList()->item(9)->text(), "0A. wave from clipboard");
    EXPECT_EQ(pasted->volume, 1.0f);
    EXPECT_EQ(pasted->flags, 0u);
    EXPECT_EQ(view->LevelList()->topLevelItem(0)->text(0), "C-4");
    EXPECT_EQ(view->LevelList()->topLevelItem(0)->text(3), "0");
    EXPECT_EQ(view->LevelList()->topLevelItem(0)->text(4), QString::number(pasted->Layer(0)->sampleCount));

    // Copied back, the same samples paste into another slot.
    ASSERT_TRUE(router.Execute(cmd::EditCopy));
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(ClipboardWaveMimeType));
    view->SlotList()->setCurrentRow(10);
    ASSERT_TRUE(router.Execute(cmd::EditPaste));
    ASSERT_NE(Waves().Wave(10), nullptr);
    const CWaveLayer* a = pasted->Layer(0);
    const CWaveLayer* b = Waves().Wave(10)->Layer(0);
    ASSERT_EQ(a->sampleCount, b->sampleCount);
    EXPECT_TRUE(std::equal(a->samples, a->samples + a->sampleCount, b->samples));
}

// A plug-in that fills a wave from its own thread (as from a MIDI key or
// an event) shows the slot in the window once the change stream delivers.
TEST_F(WaveTableViewTest, WavesFilledOnAnotherThreadReachTheWindow)
{
    view->SlotList()->setCurrentRow(0);
    std::thread plugin([this] { EXPECT_TRUE(Waves().Table().AllocWave(5, 1000, "from the plug-in")); });
    plugin.join();
    EXPECT_EQ(view->SlotList()->item(5)->text(), "06. ");
    ASSERT_TRUE(WaitFor([this] { return view->SlotList()->item(5)->text() == "06. from the plug-in"; }));
    EXPECT_EQ(view->SlotList()->currentRow(), 5);
    EXPECT_EQ(view->LevelList()->topLevelItem(0)->text(1), "1000");
}

// A song saved without its waves finds a wave that has moved (into another
// folder, its name in other letters) in the wave directories: after the
// browser's Refresh, and without it, when the tree read before still names
// the old place.
TEST_F(WaveTableViewTest, ASongFindsItsMovedWaveInTheTree)
{
    ASSERT_TRUE(Waves().LoadWave(0, tone, "tone"));
    const std::string song = (waves.Path() / "song.qsn").string();
    const QString top = QString::fromStdString("(dir) " + waves.Path().string());
    struct Move {
        const char* to;
        bool refreshed;
    };
    const Move moves[] = {{"Moved/TONE.wav", false}, {"Moved/Again/tone.wav", true}};
    std::string at = tone;
    for (const Move& move : moves) {
        Prompts().saveName = song;
        ASSERT_TRUE(studio->studio.app->OnFileSaveAs());
        const fs::path moved = waves.Path() / move.to;
        fs::create_directories(moved.parent_path());
        fs::rename(at, moved);
        if (move.refreshed)
            QTest::mouseClick(Button(WaveButton::Refresh), Qt::LeftButton);
        // The browser shows a folder of the tree as the song opens.
        ClickEntry(view->Browser(), top, true);
        Prompts().messages.clear();
        Prompts().openName = song;
        Prompts().saveAnswers = {SaveAnswer::No};
        studio->studio.app->OnFileOpen();
        ASSERT_NE(Waves().Wave(0), nullptr) << move.to;
        EXPECT_EQ(Waves().Wave(0)->fileName, moved.string());
        EXPECT_EQ(Prompts().messages, std::vector<std::string>{wavemsg::Moved(at, moved.string())}) << move.to;
        EXPECT_EQ(view->SlotList()->item(0)->text(), "01. tone");
        EXPECT_EQ(view->SlotList()->currentRow(), 0);
        // A tree read again for the open shows its top, and the files where
        // they are now; else the browser stays where it was.
        EXPECT_EQ(view->Browser()->count() == 1, !move.refreshed) << move.to;
        if (!move.refreshed)
            ClickEntry(view->Browser(), top, true);
        ClickEntry(view->Browser(), "(dir) moved", true);
        EXPECT_EQ(view->Browser()->findItems(move.refreshed ? "(dir) again" : "      tone.wav", Qt::MatchExactly).size(),
                  1)
            << move.to;
        QTest::mouseClick(Button(WaveButton::Parent), Qt::LeftButton);
        QTest::mouseClick(Button(WaveButton::Parent), Qt::LeftButton);
        at = moved.string();
    }
}

TEST_F(WaveTableViewTest, LaysOutTheFormOpensItsHelpAndIsPictured)
{
    ASSERT_TRUE(Waves().LoadWave(0, speech, "hello"));
    ASSERT_TRUE(Waves().LoadWave(1, tone, "tone"));
    view->SlotList()->setCurrentRow(0);
    const int cx = view->width();
    const int cy = view->height();
    ASSERT_GT(cy, 300);
    EXPECT_EQ(view->SlotList()->geometry(), QRect(8, 8, 186, cy - 240));
    EXPECT_EQ(view->LevelList()->geometry(), QRect(8, cy - 224, 284, 216));
    EXPECT_EQ(view->Browser()->geometry().size(), QSize(cx - 320, cy - 240));
    EXPECT_EQ(view->FileNameText()->geometry(), QRect(300, cy - 224, cx - 308, 16));
    EXPECT_EQ(view->LoopBox()->geometry().topLeft(), QPoint(300, cy - 180));
    EXPECT_EQ(view->RateEdit()->geometry(), QRect(478, cy - 182, 56, 18));
    EXPECT_EQ(view->MachineCombo()->geometry().topLeft(), QPoint(300, cy - 158));
    QWidget* envelope = view->EnvelopePanel();
    EXPECT_EQ(envelope->objectName(), "EnvelopePanel");
    EXPECT_EQ(envelope->geometry(), CWaveTableView::EnvelopePanelRect(cx, cy));
    const QStringList headings = {"Root", "Length", "Rate", "Loop Begin", "Loop End"};
    const int widths[] = {40, 50, 50, 70, 70};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(view->LevelList()->headerItem()->text(c), headings[c]);
        EXPECT_EQ(view->LevelList()->columnWidth(c), widths[c]);
    }
    EXPECT_EQ(view->VolumeSlider()->maximum(), 16384);
    EXPECT_EQ(view->VolumeSlider()->singleStep(), 64);
    EXPECT_EQ(view->VolumeSlider()->pageStep(), 256);

    view->SlotList()->setFocus();
    QTest::keyClick(view->SlotList(), Qt::Key_F1);
    ASSERT_FALSE(studio->studio.pagesOpened.empty());
    const std::string page = studio->studio.pagesOpened.back();
    EXPECT_EQ(fs::path(page).filename(), "wavetable.html");
    // The page comes with the program, linked from the contents.
    const fs::path help = fs::path(TestProgramDirectory()) / "Help";
    EXPECT_TRUE(fs::exists(help / "wavetable.html"));
    std::ifstream index(help / "index.html");
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(index), {}).find("href=\"wavetable.html\""),
              std::string::npos);

    const QImage shot = view->grab().toImage();
    EXPECT_TRUE(shot.save(ScreenshotPath("wavetable.png")));
    // The selected slot's row is drawn in the highlight colour.
    const QRect row = view->SlotList()->visualItemRect(view->SlotList()->item(0));
    const QPoint inRow = view->SlotList()->viewport()->mapTo(view, row.center() + QPoint(row.width() / 3, 0));
    const QColor drawn = shot.pixelColor(inRow);
    const QColor highlight = view->SlotList()->palette().color(QPalette::Highlight);
    EXPECT_NEAR(drawn.red(), highlight.red(), 8);
    EXPECT_NEAR(drawn.green(), highlight.green(), 8);
    EXPECT_NEAR(drawn.blue(), highlight.blue(), 8);
}

}  // namespace
