/*
 * A five-page Qt dialog that edits the converter's options and starts its runs. Every control is
 * made by a helper that registers it in controls_ under a numeric id, and all later code reaches
 * controls only through that id. At construction, setUpFromOptions fills the controls from the
 * options file, then offerCatalogChoices disables the machine choices the catalogue lacks. Before
 * a save or a run, readBack copies every control into settings_. Runs go through runs_ and host_
 * one at a time, while getGenerators reads a machine list directly; all messages and the help page
 * go through ports_.
 */
#include "gui/ConverterDialog.h"

#include "core/ConverterOptions.h"
#include "core/MachineCatalog.h"
#include "core/RunLog.h"
#include "core/TextScan.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdio>

namespace m2quom {

// Has external linkage, unlike the names in the unnamed namespace below, and is converted with
// fromLatin1 when it becomes the window title.
const char* const kDialogTitle = " m2QUOM Fileconverter v3c";

namespace {

const char* const kErrorTitle = "Error";
const char* const kNotInCatalog = "The machine catalogue (machines.ini) has no entry for this machine";
// Label i belongs to radio 151 + i on the Basics page, to radio 551 + i on the Machine page, and
// to catalogue entry kCatalogFirstAlternate + i.
const char* const kAlternateNames[6] = {"RivedOru", "Organ", "Omega-1", "Plucked String", "Bass", "Bass-2"};

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Ties a Browse button id to the line edit it fills, the dialog's title and filter, and which file
// dialog is shown.
struct BrowseSpec {
    int button;
    int edit;
    const char* title;
    const char* filter;
    enum { Open, Save, Folder } kind;
};

// browse() searches this table by button id, and the constructor connects every button listed
// here.
const BrowseSpec kBrowse[] = {
    {304, 110, "Select Module (MOD/XM) or MIDI-File",
     "All supported types (*.mod *.xm *.it *.xi *.mid);;Module (*.mod);;Extended Module (*.xm);;"
     "Impulse Tracker 2.xx (*.it);;Midi-File (*.mid);;Fasttracker instrument (*.xi);;All files (*)",
     BrowseSpec::Open},
    {305, 111, "Select Name of output file", "Quomfiles (*.qsx *.qsn);;All files (*)", BrowseSpec::Save},
    {306, 112, "Select LOG filename", "Logfilename (*.log)", BrowseSpec::Save},
    {307, 113, "Select XI drectory\n(you should create one especially for this purpose)", "", BrowseSpec::Folder},
    {308, 114, "Select Name of first merge input file", "Quomfiles (*.qsx);;All files (*)", BrowseSpec::Open},
    {309, 115, "Select Name of second merge input file", "Quomfiles (*.qsx);;All files (*)", BrowseSpec::Open},
    {310, 116, "Select Name of merge output", "Quomfiles (*.qsx);;All files (*)", BrowseSpec::Save},
};

} // namespace

// The dialog reports and opens its help page only through these two functions, so this is where
// both reach the desktop.
DialogPorts DialogPorts::desktop() {
    DialogPorts ports;
    ports.message = [](QWidget* owner, const QString& title, const QString& text) {
        QMessageBox::information(owner, title, text);
    };
    ports.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return ports;
}

// The order matters: toggle() finds buttons through controls_, so every page is built before any
// connection is made. Options are loaded after the pages exist, and catalogue checks come last so
// that they can override a stored choice.
ConverterDialog::ConverterDialog(ConverterPaths paths, ConversionSteps& steps, DialogPorts ports, QWidget* parent)
    : QDialog(parent), paths_(std::move(paths)), steps_(steps), ports_(std::move(ports)), host_(this, &ports_) {
    setWindowTitle(QString::fromLatin1(kDialogTitle));
    setObjectName("DIALOG_1");
    lastFolder_ = QString::fromStdString(paths_.workFolder.string());

    pages_ = new QTabWidget(this);
    pages_->setObjectName("id1010");
    buildBasics();
    buildExtended();
    buildMidi();
    buildTransform();
    buildMachine();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(302, "Convert"));
    buttons->addWidget(button(300, "Save"));
    buttons->addWidget(button(303, "Help"));
    buttons->addStretch();
    buttons->addWidget(button(301, "Quit"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addLayout(buttons);

    // Convert starts mode 1, or mode 3 (1 + 2) when "Merge after conversion" (450) is checked.
    connect(toggle(302), &QAbstractButton::clicked, this, [this] { startRun(1 + 2 * (checked(450) ? 1 : 0)); });
    connect(toggle(300), &QAbstractButton::clicked, this, &ConverterDialog::save);
    connect(toggle(301), &QAbstractButton::clicked, this, &QDialog::reject);
    connect(toggle(303), &QAbstractButton::clicked, this, &ConverterDialog::help);
    // Both "Transform now!" buttons, on the Transform page and on the Machine page, start the same
    // merge run.
    connect(toggle(312), &QAbstractButton::clicked, this, [this] { startRun(kRunMerge); });
    connect(toggle(313), &QAbstractButton::clicked, this, [this] { startRun(kRunMerge); });
    connect(toggle(314), &QAbstractButton::clicked, this, &ConverterDialog::kill);
    connect(toggle(315), &QAbstractButton::clicked, this, &ConverterDialog::getGenerators);
    // Each button's id is captured by value, so one browse() handles all seven buttons.
    for (const BrowseSpec& b : kBrowse)
        connect(toggle(b.button), &QAbstractButton::clicked, this, [this, id = b.button] { browse(id); });

    setUpFromOptions();
    offerCatalogChoices();
}

ConverterDialog::~ConverterDialog() {
    // A run still going is stopped and waited for before its host goes away.
    host_.shutDown();
    runs_.kill();
    runs_.join();
}

// ---- controls ----

QLineEdit* ConverterDialog::edit(int id, const QString& text) {
    // The widget has no parent until a page layout takes it, and its object name is "id" followed
    // by the id.
    auto* e = new QLineEdit(text);
    e->setObjectName(QString("id%1").arg(id));
    controls_.insert(id, e);
    return e;
}

QCheckBox* ConverterDialog::check(int id, const QString& label) {
    auto* c = new QCheckBox(label);
    c->setObjectName(QString("id%1").arg(id));
    controls_.insert(id, c);
    return c;
}

QRadioButton* ConverterDialog::radio(int id, const QString& label, QButtonGroup* group) {
    auto* r = new QRadioButton(label);
    r->setObjectName(QString("id%1").arg(id));
    group->addButton(r, id);
    controls_.insert(id, r);
    return r;
}

QPushButton* ConverterDialog::button(int id, const QString& label) {
    auto* b = new QPushButton(label);
    b->setObjectName(QString("id%1").arg(id));
    // Without this, Enter in any line edit of the dialog could press a push button such as
    // Convert.
    b->setAutoDefault(false);
    controls_.insert(id, b);
    return b;
}

QWidget* ConverterDialog::heading(int id, const QString& label) {
    auto* l = new QLabel(label);
    l->setObjectName(QString("id%1").arg(id));
    QFont bold = l->font();
    bold.setWeight(QFont::Bold);
    l->setFont(bold);
    controls_.insert(id, l);
    return l;
}

// qobject_cast gives null for an id that is absent or names another kind of widget. The accessors
// below use the result unchecked, so only ids made by the build methods may be passed.
QLineEdit* ConverterDialog::lineEdit(int id) const { return qobject_cast<QLineEdit*>(controls_.value(id)); }
QAbstractButton* ConverterDialog::toggle(int id) const { return qobject_cast<QAbstractButton*>(controls_.value(id)); }
bool ConverterDialog::checked(int id) const { return toggle(id)->isChecked(); }
void ConverterDialog::setChecked(int id, bool on) { toggle(id)->setChecked(on); }
void ConverterDialog::setNumber(int id, int value) { lineEdit(id)->setText(QString::number(value)); }

// Like the options file: a number from the first nine characters, or the
// old value when they hold none.
int ConverterDialog::number(int id, int current) const {
    // Text past nine characters is ignored before scanning.
    const std::string text = lineEdit(id)->text().left(9).toStdString();
    TextScan scan(text);
    return scan.readInt().value_or(current);
}

// Works the same way as number(), but reads a float.
float ConverterDialog::decimal(int id, float current) const {
    const std::string text = lineEdit(id)->text().left(9).toStdString();
    TextScan scan(text);
    return scan.readFloat().value_or(current);
}

// ---- pages ----

void ConverterDialog::buildBasics() {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    g->addWidget(heading(201, "Input File"), 0, 0);
    g->addWidget(edit(110), 0, 1);
    g->addWidget(button(304, "Browse..."), 0, 2);
    g->addWidget(heading(202, "Output File"), 1, 0);
    g->addWidget(edit(111), 1, 1);
    g->addWidget(button(305, "Browse..."), 1, 2);

    // A button group makes the three split radios exclusive, and setUpFromOptions picks one as 120
    // + dotsplit.
    auto* split = new QButtonGroup(page);
    g->addWidget(heading(203, "Machines:"), 2, 0);
    g->addWidget(radio(120, "no split", split), 3, 0);
    g->addWidget(radio(121, "split by track", split), 4, 0);
    g->addWidget(radio(122, "by instrument", split), 5, 0);

    // The tracker radios 131 to 133 and the alternate-machine radios 151 to 156 share one group,
    // so exactly one wave mode is chosen across both headings.
    auto* waves = new QButtonGroup(page);
    g->addWidget(heading(204, "use Tracker machine:"), 2, 1);
    g->addWidget(radio(131, "QSX with Waves", waves), 3, 1);
    g->addWidget(radio(132, "make QSN", waves), 4, 1);
    g->addWidget(radio(133, "no Waves", waves), 5, 1);
    g->addWidget(heading(205, "use other machine:"), 6, 1);
    for (int i = 0; i < 6; ++i)
        g->addWidget(radio(151 + i, kAlternateNames[i], waves), 7 + i, 1);
    // Any click in the group recomputes the wave mode and renames the output file to match.
    connect(waves, &QButtonGroup::idClicked, this, [this](int) { waveRadioChanged(); });
    g->setRowStretch(13, 1);
    pages_->addTab(page, "Basics");
}

void ConverterDialog::buildExtended() {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    g->addWidget(check(126, "Limit tracks to"), 0, 0);
    g->addWidget(edit(127, "32"), 0, 1);
    g->addWidget(check(129, "Length - 1"), 1, 0);
    g->addWidget(heading(260, "Transpose"), 2, 0);
    g->addWidget(edit(130), 2, 1);
    g->addWidget(check(134, "use envelopes (experimental)"), 3, 0, 1, 2);
    g->addWidget(check(124, "Log to file"), 4, 0);
    g->addWidget(check(125, "Verbose"), 4, 1);
    g->addWidget(edit(112), 5, 0, 1, 2);
    g->addWidget(button(306, "Browse..."), 5, 2);
    g->addWidget(heading(261, "Log Window"), 6, 0);
    // Fields 180 to 183 become the log window's rectangle when a run starts.
    const char* labels[4] = {"X:", "Y:", "DX:", "DY:"};
    for (int i = 0; i < 4; ++i) {
        g->addWidget(new QLabel(labels[i]), 7 + i, 0);
        g->addWidget(edit(180 + i), 7 + i, 1);
    }
    g->addWidget(button(314, "Kill running process"), 11, 0, 1, 2);
    g->setRowStretch(12, 1);
    pages_->addTab(page, "Extended");
}

void ConverterDialog::buildMidi() {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    // Each pair is a control id with its label; ids 128, 138 and 139 hold decimals, and 185 holds
    // the rows per pattern.
    const std::pair<int, const char*> values[4] = {{128, "Resolution"}, {138, "Scale"}, {139, "Shift"}, {185, "lines/pattern"}};
    for (int i = 0; i < 4; ++i) {
        g->addWidget(new QLabel(values[i].second), i, 0);
        g->addWidget(edit(values[i].first), i, 1);
    }
    g->addWidget(check(186, "start with first note"), 4, 0, 1, 2);
    g->addWidget(check(141, "use note delays"), 5, 0, 1, 2);
    auto* by = new QButtonGroup(page);
    g->addWidget(heading(262, "Instruments:"), 6, 0);
    g->addWidget(radio(135, "use programs", by), 7, 0);
    g->addWidget(radio(136, "use channels", by), 8, 0);
    g->addWidget(radio(137, "extern Conversion", by), 9, 0);
    g->addWidget(new QLabel("XI-Directory"), 10, 0);
    g->addWidget(edit(113), 11, 0, 1, 2);
    g->addWidget(button(307, "Browse..."), 11, 2);
    g->setRowStretch(12, 1);
    pages_->addTab(page, "MIDI");
}

void ConverterDialog::buildTransform() {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    g->addWidget(heading(264, "Input File I"), 0, 0);
    g->addWidget(edit(114), 1, 0, 1, 3);
    g->addWidget(button(308, "Browse..."), 1, 3);
    g->addWidget(check(447, "for position scaling"), 2, 0);
    g->addWidget(check(418, "to blow up song with factor"), 3, 0, 1, 2);
    g->addWidget(edit(419), 3, 2);
    g->addWidget(check(420, "to repeat sequence"), 4, 0, 1, 2);
    g->addWidget(edit(421), 4, 2);
    g->addWidget(new QLabel("times"), 4, 3);
    g->addWidget(check(430, "tune wave"), 5, 0);
    g->addWidget(edit(431), 5, 1);
    g->addWidget(new QLabel("layer"), 6, 0);
    g->addWidget(edit(432), 6, 1);
    g->addWidget(new QLabel("frequency"), 6, 2);
    g->addWidget(edit(433), 6, 3);
    // Radio 440 + use_convout is selected on setup: 0 merges with Input II, 1 with the converter
    // output, and 2 with nothing.
    auto* with = new QButtonGroup(page);
    g->addWidget(heading(270, "merge with"), 7, 0);
    g->addWidget(radio(440, "Inputfile II", with), 8, 0);
    g->addWidget(radio(441, "converter output", with), 8, 1);
    g->addWidget(radio(442, "nothing", with), 8, 2);
    connect(with, &QButtonGroup::idClicked, this, [this](int) { mergeWithChanged(); });
    g->addWidget(edit(115), 9, 0, 1, 3);
    g->addWidget(button(309, "Browse..."), 9, 3);
    g->addWidget(check(448, "for position scaling"), 10, 0);
    g->addWidget(check(449, "for instrument shifting"), 10, 1, 1, 2);
    g->addWidget(new QLabel("Transformation Output"), 11, 0);
    g->addWidget(edit(116), 12, 0, 1, 3);
    g->addWidget(button(310, "Browse..."), 12, 3);
    g->addWidget(check(450, "Merge after conversion"), 13, 0, 1, 2);
    g->addWidget(button(312, "Transform now!"), 13, 3);
    g->setRowStretch(14, 1);
    pages_->addTab(page, "Transform");
}

void ConverterDialog::buildMachine() {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    g->addWidget(button(315, "Get generators from Input I"), 0, 0, 1, 2);
    // The list is registered by hand at id 510. readBack reads the machine number from the "N:"
    // prefix of the selected row.
    sourceList_ = new QListWidget;
    sourceList_->setObjectName("id510");
    controls_.insert(510, sourceList_);
    g->addWidget(sourceList_, 1, 0, 8, 1);
    g->addWidget(new QLabel("Transpose (src)"), 9, 0);
    g->addWidget(edit(519), 9, 1);
    g->addWidget(new QLabel("Transpose (dest)"), 10, 0);
    g->addWidget(edit(521), 10, 1);
    // Radio 549 + clone2 is selected: 549 is none, 550 is the tracker with the wave from field
    // 560, and 551 to 556 are the alternates.
    auto* clone = new QButtonGroup(page);
    g->addWidget(radio(549, "none", clone), 1, 1);
    g->addWidget(radio(550, "Tracker with wave", clone), 2, 1);
    g->addWidget(edit(560), 2, 2);
    for (int i = 0; i < 6; ++i)
        g->addWidget(radio(551 + i, kAlternateNames[i], clone), 3 + i, 1);
    g->addWidget(button(313, "Transform now!"), 11, 1);
    pages_->addTab(page, "Machine");
}

// ---- set-up and read-back ----

void ConverterDialog::offerCatalogChoices() {
    // The catalogue is read with a log that shows nothing. If loading fails fatally the catalogue
    // is emptied, so every machine choice below ends up disabled.
    MachineCatalog catalog;
    RunLog quiet;
    try {
        catalog.load(paths_.catalogFile(), quiet);
    } catch (const RunFatal&) {
        catalog.clear();
    }
    // A choice the catalogue has no entry for stays in its place, disabled,
    // and says why; a stored choice of it falls back to the first one.
    auto offer = [&](int id, int index, int fallback) {
        // An entry is held when its index is below the catalogue size; with three entries, indices
        // 0 to 2 are held and 3 and above are not.
        const bool held = static_cast<std::size_t>(index) < catalog.size();
        toggle(id)->setEnabled(held);
        toggle(id)->setToolTip(held ? QString() : QString::fromLatin1(kNotInCatalog));
        if (!held && checked(id))
            setChecked(fallback, true);
    };
    // All three tracker radios depend on the same catalogue entry.
    for (int id : {131, 132, 133})
        offer(id, kCatalogTracker, 131);
    offer(550, kCatalogTracker, 549);
    for (int i = 0; i < 6; ++i) {
        offer(151 + i, kCatalogFirstAlternate + i, 131);
        offer(551 + i, kCatalogFirstAlternate + i, 549);
    }
    // Fallbacks may have changed the selection, so the wave mode and output name are worked out
    // again.
    waveRadioChanged();
}

void ConverterDialog::setUpFromOptions() {
    ConverterOptions& o = settings_.options;
    // Without a readable options file, the XI directory gets its default.
    if (!ini_load(paths_.optionsFile, o))
        o.xi_dir = defaultXiDir();

    // A negative mode names an alternate machine: -1 checks 150 - (-1) = 151 and -6 checks 156,
    // and wave output is turned off.
    settings_.wave_mode = waveModeFromOptions(o);
    if (settings_.wave_mode < 0) {
        setChecked(150 - settings_.wave_mode, true);
        o.dowave = 0;
    } else {
        // Mode 2 selects 131 (waves), 1 selects 132 (QSN), and any other value selects 133.
        setChecked(settings_.wave_mode == 2 ? 131 : settings_.wave_mode == 1 ? 132 : 133, true);
    }
    settings_.files.output = outputNameForMode(settings_.files.output, settings_.wave_mode);

    // The list starts with only " 0: none" until "Get generators" fills it.
    fillSourceList({});

    const RunFiles& f = settings_.files;
    lineEdit(110)->setText(qs(f.input));
    lineEdit(111)->setText(qs(f.output));
    lineEdit(112)->setText(qs(f.logFile));
    lineEdit(113)->setText(qs(o.xi_dir));
    lineEdit(114)->setText(qs(f.mergeInputI));
    lineEdit(115)->setText(qs(f.mergeInputII));
    lineEdit(116)->setText(qs(f.transformOutput));
    // Clamping means an out-of-range stored value still selects a radio: a dotsplit of 5 selects
    // 122.
    setChecked(120 + std::clamp(o.dotsplit, 0, 2), true);
    setChecked(126, settings_.limit_tracks);
    setNumber(127, settings_.track_limit);
    setChecked(129, o.dosminus != 0);
    setNumber(130, o.transpo);
    setChecked(134, o.do_envs != 0);
    setChecked(124, o.dolist != 0);
    setChecked(125, o.verbose != 0);
    setNumber(180, o.lwind_x);
    setNumber(181, o.lwind_y);
    setNumber(182, o.lwind_dx);
    setNumber(183, o.lwind_dy);
    lineEdit(128)->setText(qs(formatFixed(o.midi_res, 5, 3)));
    lineEdit(138)->setText(qs(formatFixed(o.midi_scale, 5, 3)));
    lineEdit(139)->setText(qs(formatFixed(o.midi_shift, 5, 3)));
    setNumber(185, o.blines);
    setChecked(186, o.do_firstnote0 != 0);
    setChecked(141, o.use_notedels != 0);
    // The extern conversion outranks programs, which outrank channels.
    setChecked(o.domidi_ext ? 137 : o.dopchange ? 135 : 136, true);
    setChecked(447, o.do_mscale1 != 0);
    setChecked(418, o.blow_up > 1);
    // A factor of 1 or less shows unchecked with the field at 1.
    setNumber(419, o.blow_up > 1 ? o.blow_up : 1);
    setChecked(420, o.song_repeat > 1);
    setNumber(421, o.song_repeat > 1 ? o.song_repeat : 1);
    setChecked(430, settings_.tune_wave != 0);
    setNumber(431, settings_.tune_wave);
    setNumber(432, settings_.tune_layer);
    setNumber(433, settings_.tune_rate);
    setChecked(440 + std::clamp(o.use_convout, 0, 2), true);
    setChecked(448, o.do_mscale2 != 0);
    setChecked(449, o.do_mishift2 != 0);
    setChecked(450, o.merge_after != 0);
    setNumber(519, o.mtranspo);
    setNumber(521, o.clone_trans);
    // clone2 is clamped to 0 to 7, which maps to radios 549 to 556.
    setChecked(549 + std::clamp(o.clone2, 0, 7), true);
    setNumber(560, o.clone_wave);
    // Input II can be typed only when merging with Input II (use_convout 0).
    lineEdit(115)->setReadOnly(o.use_convout != 0);
}

void ConverterDialog::readBack() {
    ConverterOptions& o = settings_.options;
    RunFiles& f = settings_.files;
    // Paths are taken verbatim; number fields that fail to parse keep their previous value.
    f.input = lineEdit(110)->text().toStdString();
    f.output = lineEdit(111)->text().toStdString();
    f.logFile = lineEdit(112)->text().toStdString();
    o.xi_dir = lineEdit(113)->text().toStdString();
    // The directory also goes through the same setter the options file uses.
    applyOptionValue(o, "xi_dir", o.xi_dir);
    f.mergeInputI = lineEdit(114)->text().toStdString();
    f.mergeInputII = lineEdit(115)->text().toStdString();
    f.transformOutput = lineEdit(116)->text().toStdString();

    o.dotsplit = checked(121) ? 1 : checked(122) ? 2 : 0;
    settings_.limit_tracks = checked(126);
    settings_.track_limit = number(127, settings_.track_limit);
    o.dosminus = checked(129);
    o.transpo = number(130, o.transpo);
    o.do_envs = checked(134);
    o.dolist = checked(124);
    o.verbose = checked(125);
    o.lwind_x = number(180, o.lwind_x);
    o.lwind_y = number(181, o.lwind_y);
    o.lwind_dx = number(182, o.lwind_dx);
    o.lwind_dy = number(183, o.lwind_dy);
    o.midi_res = decimal(128, o.midi_res);
    o.midi_scale = decimal(138, o.midi_scale);
    o.midi_shift = decimal(139, o.midi_shift);
    // Resolution, scale and rows per pattern must stay usable.
    ConverterOptions checkedValues = o;
    applyOptionValue(checkedValues, "blines", lineEdit(185)->text().left(9).toStdString());
    o.blines = checkedValues.blines;
    // The negated test also catches NaN, which fails every comparison.
    if (!(o.midi_res > 0))
        o.midi_res = 4.0f;
    if (!(o.midi_scale > 0))
        o.midi_scale = 1.0f;
    o.do_firstnote0 = checked(186);
    o.use_notedels = checked(141);
    o.dopchange = checked(135);
    o.domidi_ext = checked(137);
    o.do_mscale1 = checked(447);
    // Unchecked means 0, whatever the field holds; the same holds for song_repeat and tune_wave.
    o.blow_up = checked(418) ? number(419, o.blow_up) : 0;
    o.song_repeat = checked(420) ? number(421, o.song_repeat) : 0;
    settings_.tune_wave = checked(430) ? number(431, settings_.tune_wave) : 0;
    settings_.tune_layer = number(432, settings_.tune_layer);
    settings_.tune_rate = number(433, settings_.tune_rate);
    o.use_convout = checked(441) ? 1 : checked(442) ? 2 : 0;
    o.do_mscale2 = checked(448);
    o.do_mishift2 = checked(449);
    o.merge_after = checked(450);
    o.mtranspo = number(519, o.mtranspo);
    o.clone_trans = number(521, o.clone_trans);
    o.clone_wave = number(560, o.clone_wave);
    o.clone2 = 0;
    // Radio 549 (none) leaves clone2 at 0, and 549 + i gives i; the group lets only one be
    // checked.
    for (int i = 1; i <= 7; ++i)
        if (checked(549 + i))
            o.clone2 = i;

    // An alternate machine outranks the tracker radios; radio 151 + i gives mode -(i + 1).
    int mode = 0;
    for (int i = 0; i < 6; ++i)
        if (checked(151 + i))
            mode = -(i + 1);
    if (mode == 0)
        mode = checked(131) ? 2 : checked(132) ? 1 : 0;
    settings_.wave_mode = mode;
    // The chosen mode is also applied to the options so that saving stores it.
    applyWaveMode(o, mode);

    settings_.clone_source = 0;
    // A row " 3: name" gives 3. A row that does not parse, or no selection, leaves 0.
    if (QListWidgetItem* item = sourceList_->currentItem()) {
        int number = 0;
        if (std::sscanf(item->text().toStdString().c_str(), "%d:", &number) == 1)
            settings_.clone_source = number;
    }
}

// ---- commands ----

void ConverterDialog::waveRadioChanged() {
    // The previous mode is kept because the output name is rewritten from the old mode to the new
    // one.
    const int before = settings_.wave_mode;
    int after = checked(131) ? 2 : checked(132) ? 1 : 0;
    for (int i = 0; i < 6; ++i)
        if (checked(151 + i))
            after = -(i + 1);
    settings_.wave_mode = after;
    lineEdit(111)->setText(qs(outputNameForModeChange(lineEdit(111)->text().toStdString(), before, after)));
}

void ConverterDialog::mergeWithChanged() {
    settings_.options.use_convout = checked(441) ? 1 : checked(442) ? 2 : 0;
    // Merging with the converter output forces position scaling and instrument shifting on, both
    // in the controls and in the options.
    if (settings_.options.use_convout == 1) {
        setChecked(448, true);
        setChecked(449, true);
        settings_.options.do_mscale2 = 1;
        settings_.options.do_mishift2 = 1;
    }
    lineEdit(115)->setReadOnly(settings_.options.use_convout != 0);
}

void ConverterDialog::save() {
    // The controls are read first, so the options file gets what is on screen.
    readBack();
    if (!ini_save(paths_.optionsFile, settings_.options))
        ports_.message(this, kErrorTitle,
                       QString("error: cannot write %1").arg(QString::fromStdString(paths_.optionsFile.string())));
}

void ConverterDialog::startRun(int mode) {
    // The controls are read back even when the run is refused, so settings_ always follows the
    // screen.
    readBack();
    if (runs_.running()) {
        ports_.message(this, kErrorTitle, "error: another thread already running");
        return;
    }
    const ConverterOptions& o = settings_.options;
    // The log window uses the rectangle from fields 180 to 183 as X, Y, width and height.
    host_.setWindowGeometry(QRect(o.lwind_x, o.lwind_y, o.lwind_dx, o.lwind_dy));
    // Only a thread that cannot be created is reported here; other start results pass silently.
    if (runs_.start(settings_, paths_, mode, steps_, host_) == RunController::Start::CannotCreateThread)
        ports_.message(this, kErrorTitle, "error: cannot create thread");
}

void ConverterDialog::kill() {
    // kill() answers false when there is nothing to stop.
    if (!runs_.kill())
        ports_.message(this, kErrorTitle, "No thread running");
}

void ConverterDialog::help() {
    const QUrl page = QUrl::fromLocalFile(QString::fromStdString(paths_.helpPage.string()));
    // A missing opener and a failed open both end in one line on standard output.
    if (!ports_.openUrl || !ports_.openUrl(page)) {
        std::fputs("error running wordpad\n", stdout);
        std::fflush(stdout);
    }
}

void ConverterDialog::fillSourceList(const std::vector<ListedMachine>& machines) {
    sourceList_->clear();
    sourceList_->addItem(" 0: none");
    // Only machines of type 1 are listed, as "%2d: %s"; machine 7 becomes " 7: name", which
    // readBack parses back to 7.
    for (const ListedMachine& m : machines)
        if (m.type == 1)
            sourceList_->addItem(QString::asprintf("%2d: %s", m.number, m.name.c_str()));
    // Refilling always resets the choice to none, both on screen and in clone_source.
    sourceList_->setCurrentRow(0);
    settings_.clone_source = 0;
}

void ConverterDialog::getGenerators() {
    // It reads with the same catalogue and readers a run uses: not while one runs.
    if (runs_.running()) {
        ports_.message(this, kErrorTitle, "error: another thread already running");
        return;
    }
    // Only the fields that listing needs are copied, not a full readBack.
    settings_.files.mergeInputI = lineEdit(114)->text().toStdString();
    settings_.options.dolist = checked(124);
    settings_.options.verbose = checked(125);
    // The token is never cancelled, and listing runs on the GUI thread until it returns.
    CancelToken never;
    RunContext ctx(settings_, paths_, never);
    // Any std::exception shows one message and leaves the list as it was.
    try {
        ctx.loadCatalog();
        fillSourceList(steps_.listMachines(ctx, settings_.files.mergeInputI));
    } catch (const std::exception&) {
        ports_.message(this, kMessageTitle, "Error occured!");
    }
}

void ConverterDialog::browse(int id) {
    // The search runs over the whole table, and an id not in it does nothing.
    const BrowseSpec* spec = nullptr;
    for (const BrowseSpec& b : kBrowse)
        if (b.button == id)
            spec = &b;
    if (!spec)
        return;
    QString chosen;
    switch (spec->kind) {
    case BrowseSpec::Open:
        chosen = QFileDialog::getOpenFileName(this, spec->title, lastFolder_, spec->filter);
        break;
    case BrowseSpec::Save:
        chosen = QFileDialog::getSaveFileName(this, spec->title, lastFolder_, spec->filter);
        break;
    case BrowseSpec::Folder:
        chosen = QFileDialog::getExistingDirectory(this, spec->title, lastFolder_);
        // A chosen folder always ends with '/'.
        if (!chosen.isEmpty() && !chosen.endsWith('/'))
            chosen += '/';
        break;
    }
    // A cancelled dialog gives an empty string, which leaves the field unchanged.
    if (chosen.isEmpty())
        return;
    lineEdit(spec->edit)->setText(chosen);
    // The next browse dialog opens in the folder of what was just chosen.
    lastFolder_ = QFileInfo(chosen).absolutePath();
}

} // namespace m2quom
