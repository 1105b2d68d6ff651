/*
 * Drives ConverterDialog in a per-test folder with fake ports: message boxes become "title: text"
 * strings and opened URLs are recorded. HeldSteps logs a little, then blocks the run until the
 * test releases it, so the test can act while a run is in progress. The tests cover the saved
 * options file and how it is read back, output extensions, refusal of a second run, Kill, filling
 * the source list, and radios disabled by a missing catalogue entry. main builds the QApplication
 * before any test runs.
 */
#include "SongBuilder.h"
#include "gui/ConverterDialog.h"
#include "gui/LogWindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QThread>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace m2quom;
namespace fs = std::filesystem;

namespace {

// The master, the tracker and the six other generators the dialog offers.
const char* const kFullCatalogue = "version=2.5\n\"Master\" 0 5 0\n"
                                   "\"Vantrel Tracker\" 1 1 5 1 2 3 16 3 Tracker\n:3\n"
                                   "\"RivedOru\" 1 1 5 1 2 3 16 0 RivedOru\n"
                                   "\"Organ\" 1 1 5 1 2 3 16 0 Organ\n"
                                   "\"Omega-1\" 1 1 5 1 2 3 16 0 Omega\n"
                                   "\"Plucked String\" 1 1 5 1 2 3 16 0 Plucked\n"
                                   "\"Bass\" 1 1 5 1 2 3 16 0 Bass\n"
                                   "\"Bass-2\" 1 1 5 1 2 3 16 0 Bass2\n";
// What the program ships: the master and the tracker only.
const char* const kTrackerCatalogue = "version=2.5\n\"Master\" 0 5 0\n"
                                      "\"Vantrel Tracker\" 1 1 5 1 2 3 16 3 Tracker\n:3\n";

template <typename Pred>
bool waitUntil(Pred pred, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Steps that log, then hold the run until the test lets it go.
class HeldSteps : public ConversionSteps {
public:
    // Set by the test thread and read by the run's thread, hence atomic.
    std::atomic<bool> release{false};
    // Set once the run has logged its lines. seenInput and seenBlines are written before it, so
    // the test reads them only after seeing inside true.
    std::atomic<bool> inside{false};
    std::string seenInput;
    int seenBlines = 0;

    bool convertFile(RunContext& ctx, const std::string& input, const std::string&) override {
        seenInput = input;
        seenBlines = ctx.options().blines;
        ctx.log.printf("\nConverting %s:", input.c_str());
        ctx.log.printf("\nFirst pass:\n");
        inside = true;
        // Checking the token every 2 ms lets Kill end a held run.
        while (!release)
            ctx.cancel.check(), std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    }
    bool mergeSongs(RunContext&, const std::string&, const std::string&, const std::string&) override { return false; }
    // Fails like a real read when the catalogue is empty. The tests expect the source list to show
    // " 0: none" followed only by the entries whose second field is 1.
    std::vector<ListedMachine> listMachines(RunContext& ctx, const std::string&) override {
        if (ctx.catalog.size() == 0)
            ctx.log.fatal("no catalogue");
        return {{0, 0, "Master"}, {1, 1, "Drums"}, {2, 2, "Echo"}, {3, 1, "Bass line"}};
    }
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Of this process alone: copies of the suite may run side by side.
        folder = fs::path(::testing::TempDir()) /
                 ("dialog-" + std::to_string(getpid()) + "-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    // A dialog over the catalogue the test wrote into its folder, the full
    // one when it wrote none; no catalogue at all after noCatalogue().
    std::unique_ptr<ConverterDialog> makeDialog() { return makeDialog(steps); }
    std::unique_ptr<ConverterDialog> makeDialog(ConversionSteps& withSteps) {
        // The full catalogue is written only when the test wrote none and did not call
        // noCatalogue.
        if (!catalogueGone && !fs::exists(folder / "machines.ini"))
            writeCatalogue(kFullCatalogue);
        DialogPorts ports;
        // Records each box instead of showing it, so tests can compare strings and never block on
        // a modal.
        ports.message = [this](QWidget*, const QString& title, const QString& text) {
            boxes.push_back((title + ": " + text).toStdString());
        };
        // Records the URL and reports success.
        ports.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        return std::make_unique<ConverterDialog>(ConverterPaths::inFolder(folder), withSteps, ports);
    }
    template <typename T = QWidget>
    T* control(ConverterDialog& d, int id) {
        // Controls are found by the object name "id" followed by their number.
        T* w = d.findChild<T*>(QString("id%1").arg(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    void click(ConverterDialog& d, int id) { control<QAbstractButton>(d, id)->click(); }
    void type(ConverterDialog& d, int id, const char* text) { control<QLineEdit>(d, id)->setText(text); }
    void writeCatalogue(const char* text) { std::ofstream(folder / "machines.ini", std::ios::binary) << text; }
    void noCatalogue() {
        fs::remove(folder / "machines.ini");
        // Keeps makeDialog from writing the full catalogue again.
        catalogueGone = true;
    }
    std::string optionsFile() {
        // Reads m2quom.ini whole; the result is empty when the file is absent.
        std::ifstream in(folder / "m2quom.ini", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path folder;
    bool catalogueGone = false;
    HeldSteps steps;
    std::vector<std::string> boxes;
    std::vector<QUrl> opened;
};

} // namespace

TEST_F(DialogTest, FreshStartShowsTheDefaultsAndSavesThem) {
    auto d = makeDialog();
    EXPECT_EQ(d->windowTitle(), " m2QUOM Fileconverter v3c");
    ASSERT_EQ(d->pages()->count(), 5);
    const char* names[5] = {"Basics", "Extended", "MIDI", "Transform", "Machine"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d->pages()->tabText(i), names[i]);
    EXPECT_EQ(control<QLineEdit>(*d, 111)->text(), "m2quom.qsx");
    EXPECT_EQ(control<QLineEdit>(*d, 128)->text(), "4.000");
    EXPECT_EQ(control<QLineEdit>(*d, 139)->text(), "0.000");
    EXPECT_EQ(control<QLineEdit>(*d, 113)->text().toStdString(), defaultXiDir());
    EXPECT_TRUE(control<QRadioButton>(*d, 131)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(*d, 418)->isChecked());
    EXPECT_EQ(control<QLineEdit>(*d, 419)->text(), "1");
    EXPECT_TRUE(control<QLineEdit>(*d, 115)->isReadOnly());
    EXPECT_EQ(control<QListWidget>(*d, 510)->item(0)->text(), " 0: none");

    // Button 300 writes the options to m2quom.ini.
    click(*d, 300);
    const std::string saved = optionsFile();
    EXPECT_EQ(saved.substr(0, saved.find('\n')), "dotsplit= 1  ;option +/-s/t");
    EXPECT_NE(saved.find("\nblow_up= 0  \nsong_repeat= 0  \n"), std::string::npos);
    EXPECT_NE(saved.find("\nxi_dir=" + defaultXiDir() + "\n"), std::string::npos);
    // The saved file is expected to have exactly 32 lines.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 32);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DialogTest, OptionsSetOnEveryPageAreSavedAndShownAgain) {
    {
        // Inside this scope, so the dialog is gone before the file is checked and reopened.
        auto d = makeDialog();
        click(*d, 122);                       // Basics: by instrument
        click(*d, 154);                       //         Plucked String
        click(*d, 129);                       // Extended: Length - 1
        type(*d, 130, "-7");
        click(*d, 125);
        type(*d, 182, "640");
        type(*d, 128, "2.5");                 // MIDI
        type(*d, 185, "0");                   //   no rows per pattern: keeps 64
        click(*d, 135);
        type(*d, 113, "/tmp/my xi");
        click(*d, 418);                       // Transform: blow up x3
        type(*d, 419, "3");
        click(*d, 441);                       //   merge with converter output
        click(*d, 450);
        click(*d, 552);                       // Machine: clone as Organ
        type(*d, 560, "5");
        click(*d, 300);
    }
    // The leading newline lets the first line also match as a newline followed by its text.
    const std::string saved = "\n" + optionsFile();
    for (const char* line : {"dotsplit= 2", "dopfun= 4", "dowave= 0", "dosminus= 1", "transpo= -7", "verbose= 1",
                             "lwind_dx=640", "midi_res=2.500000", "blines=64", "dopchange= 1", "domidi_ext= 0",
                             "xi_dir=/tmp/my xi/\n", "blow_up= 3", "use_convout= 1", "do_mscale2= 1",
                             "do_mishift2= 1", "merge_after= 1", "clone2=  3", "clone_wave=  5"})
        EXPECT_NE(saved.find(std::string("\n") + line), std::string::npos) << line;

    // A fresh dialog must show what the first one saved.
    auto again = makeDialog();
    EXPECT_TRUE(control<QRadioButton>(*again, 154)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(*again, 122)->isChecked());
    EXPECT_EQ(control<QLineEdit>(*again, 128)->text(), "2.500");
    EXPECT_EQ(control<QLineEdit>(*again, 113)->text(), "/tmp/my xi/");
    EXPECT_TRUE(control<QCheckBox>(*again, 418)->isChecked());
    EXPECT_EQ(control<QLineEdit>(*again, 419)->text(), "3");
    EXPECT_TRUE(control<QRadioButton>(*again, 441)->isChecked());
    EXPECT_TRUE(control<QLineEdit>(*again, 115)->isReadOnly());
    EXPECT_TRUE(control<QRadioButton>(*again, 552)->isChecked());
    EXPECT_EQ(again->settings().options.verbose, 1);
}

TEST_F(DialogTest, WaveRadiosSwitchTheOutputExtension) {
    auto d = makeDialog();
    // A name typed without an extension gets one from the wave radios.
    type(*d, 111, "song");
    click(*d, 132); // make QSN
    EXPECT_EQ(control<QLineEdit>(*d, 111)->text(), "song.qsn");
    click(*d, 133); // no Waves
    EXPECT_EQ(control<QLineEdit>(*d, 111)->text(), "song.qsx");
    click(*d, 132);
    // After 132 and then 151, the name is expected to end in .qsx again.
    click(*d, 151);
    EXPECT_EQ(control<QLineEdit>(*d, 111)->text(), "song.qsx");
}

TEST_F(DialogTest, RunFillsItsLogAndASecondRunIsRefused) {
    auto d = makeDialog();
    type(*d, 110, "tune.mod");
    type(*d, 185, "32");
    // Button 314 with nothing running only gives an error box.
    click(*d, 314);
    EXPECT_EQ(boxes, std::vector<std::string>{"Error: No thread running"});
    boxes.clear();

    click(*d, 302);
    // Wait until the run is held inside convertFile.
    ASSERT_TRUE(waitUntil([&] { return steps.inside.load(); }));
    // The log is drawn as the window's timer takes it: a draw may come
    // between the pieces of one line.
    const QString logged = "\nConverting tune.mod:\nFirst pass:\n";
    // The result is not asserted here; the EXPECT on the text below reports any difference.
    waitUntil([&] {
        LogWindow* w = d->runHost().logWindow();
        return w && w->text() == logged;
    });
    LogWindow* window = d->runHost().logWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Conversion Log");
    EXPECT_EQ(window->text().toStdString(), logged.toStdString());
    EXPECT_EQ(steps.seenInput, "tune.mod");
    EXPECT_EQ(steps.seenBlines, 32);

    // While the run is held, 302, 312 and 315 are each refused with the same box.
    click(*d, 302);
    click(*d, 312);
    click(*d, 315);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error: error: another thread already running",
                                               "Error: error: another thread already running",
                                               "Error: error: another thread already running"}));
    boxes.clear();

    steps.release = true;
    ASSERT_TRUE(waitUntil([&] { return !d->runs().running(); }));
    // flush hands the remaining log to the window, which closes after the run once drained; only
    // then has the finish box appeared.
    ASSERT_TRUE(waitUntil([&] { d->runHost().flush(); return d->runHost().logWindow() == nullptr; }));
    EXPECT_EQ(boxes, std::vector<std::string>{"m2QUOM Message: Conversion finished!"});
}

TEST_F(DialogTest, KillEndsTheRunWithoutABox) {
    auto d = makeDialog();
    click(*d, 302);
    ASSERT_TRUE(waitUntil([&] { return steps.inside.load(); }));
    // 314 cancels the held run. The run then ends as Cancelled, and no box is shown.
    click(*d, 314);
    ASSERT_TRUE(waitUntil([&] { return !d->runs().running(); }));
    EXPECT_EQ(d->runs().lastOutcome(), RunOutcome::Cancelled);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DialogTest, GeneratorsOfInputIFillTheSourceList) {
    noCatalogue();
    auto d = makeDialog();
    // listMachines finds an empty catalogue, and the dialog reports a generic error.
    click(*d, 315); // no catalogue: the read fails
    EXPECT_EQ(boxes, std::vector<std::string>{"m2QUOM Message: Error occured!"});

    // A catalogue holding only the master is enough for listMachines to go on.
    std::ofstream(folder / "machines.ini") << "version=2.5\n\"Master\" 0 5 0\n";
    click(*d, 315);
    auto* list = control<QListWidget>(*d, 510);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), " 1: Drums");
    EXPECT_EQ(list->item(2)->text(), " 3: Bass line");
    list->setCurrentRow(2);
    // The stored source is the machine's number, 3, not the list row 2.
    d->readBack();
    EXPECT_EQ(d->settings().clone_source, 3);
}

// Real steps read the generator names from the song file typed into 114.
TEST_F(DialogTest, GeneratorsComeFromTheSongFileOfInputI) {
    std::ofstream(folder / "machines.ini") << songtest::kCatalog;
    const std::vector<std::uint8_t> song = songtest::smallSong().bytes();
    std::ofstream(folder / "in.qsx", std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), static_cast<std::streamsize>(song.size()));
    const auto realSteps = makeConversionSteps();
    auto d = makeDialog(*realSteps);
    type(*d, 114, (folder / "in.qsx").c_str());
    click(*d, 315);
    EXPECT_TRUE(boxes.empty());
    auto* list = control<QListWidget>(*d, 510);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), " 1: Tracker 01");
    EXPECT_EQ(list->item(2)->text(), " 2: Tracker 02");

    type(*d, 114, (folder / "missing.qsx").c_str());
    click(*d, 315);
    EXPECT_EQ(boxes, std::vector<std::string>{"m2QUOM Message: Error occured!"});
}

TEST_F(DialogTest, OnlyTheMachinesOfTheCatalogueCanBeChosen) {
    {
        auto d = makeDialog();
        // Choices stored while the full catalogue is present.
        click(*d, 154); // Plucked String, stored
        click(*d, 553); // clone as Omega-1, stored
        click(*d, 300);
    }
    const QString why = "The machine catalogue (machines.ini) has no entry for this machine";
    writeCatalogue(kTrackerCatalogue);
    auto d = makeDialog();
    // With only the master and tracker in the catalogue, these stay enabled with no tooltip.
    for (int id : {131, 132, 133, 549, 550}) {
        EXPECT_TRUE(control<QRadioButton>(*d, id)->isEnabled()) << id;
        EXPECT_EQ(control<QRadioButton>(*d, id)->toolTip(), "") << id;
    }
    // These lack catalogue entries, so they are disabled and explain why in their tooltip.
    for (int id : {151, 152, 153, 154, 155, 156, 551, 552, 553, 554, 555, 556}) {
        EXPECT_FALSE(control<QRadioButton>(*d, id)->isEnabled()) << id;
        EXPECT_EQ(control<QRadioButton>(*d, id)->toolTip(), why) << id;
    }
    // The stored choices the catalogue lacks give way to the tracker and to none.
    EXPECT_TRUE(control<QRadioButton>(*d, 131)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(*d, 549)->isChecked());
    // readBack stores the fallback choices as 0.
    d->readBack();
    EXPECT_EQ(d->settings().options.dopfun, 0);
    EXPECT_EQ(d->settings().options.clone2, 0);

    noCatalogue();
    // Without any catalogue, even the tracker radios are disabled; only 549 stays usable.
    auto none = makeDialog();
    for (int id : {131, 132, 133, 550, 151, 551})
        EXPECT_FALSE(control<QRadioButton>(*none, id)->isEnabled()) << id;
    EXPECT_TRUE(control<QRadioButton>(*none, 549)->isEnabled());
}

TEST_F(DialogTest, HelpOpensThePageBesideTheProgram) {
    auto d = makeDialog();
    // Help goes through the openUrl port to m2quom.html in the program's folder.
    click(*d, 303);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString((folder / "m2quom.html").string())));
}

// The application lives on main's stack, so it goes before the program's
// static objects do.
int main(int argc, char** argv) {
    // QApplication takes its own arguments from argc and argv before googletest reads the rest.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
