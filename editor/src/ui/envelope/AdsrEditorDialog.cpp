/*
 * A tool window that shows a CAdsrEditorModel's settings through five sliders, three curve lists
 * and a Sustain box, and passes each user change to the model. Values from code go through
 * UpdateControls, which sets every control with its signals blocked. A user change goes to a model
 * method, and when that answers true, RebuildEnvelope hands the built points and the settings to
 * onRebuilt, if one is set. SetSettings loads outside values without building.
 */
#include "ui/envelope/AdsrEditorDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

namespace {

// The arrow keys move the slider by line and Page Up and Page Down by page. All five sliders get
// the same 220-pixel minimum width.
QSlider* NewSlider(QWidget* parent, int lo, int hi, int line, int page)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(lo, hi);
    slider->setSingleStep(line);
    slider->setPageStep(page);
    slider->setMinimumWidth(220);
    return slider;
}

// The entries are added in array order, so an entry's index is its text's position in the array,
// and the activated handlers pass that index to the model.
template <size_t N>
QComboBox* NewCombo(QWidget* parent, const std::array<const char*, N>& items)
{
    auto* combo = new QComboBox(parent);
    for (const char* item : items)
        combo->addItem(QString::fromLatin1(item));
    return combo;
}

}  // namespace

CAdsrEditorDlg::CAdsrEditorDlg(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setWindowTitle(QStringLiteral("ADSR Envelope Editor"));
    attack = NewSlider(this, 0, AdsrSliderMax, AdsrSliderLine, AdsrSliderPage);
    decay = NewSlider(this, 0, AdsrSliderMax, AdsrSliderLine, AdsrSliderPage);
    sustain = NewSlider(this, 0, AdsrSliderMax, AdsrSliderLine, AdsrSliderPage);
    release = NewSlider(this, 0, AdsrSliderMax, AdsrSliderLine, AdsrSliderPage);
    resolution = NewSlider(this, AdsrResolutionMin, AdsrResolutionMax, 1, 8);
    attackCurve = NewCombo(this, AdsrAttackCurveItems);
    decayCurve = NewCombo(this, AdsrDecayCurveItems);
    releaseCurve = NewCombo(this, AdsrReleaseCurveItems);
    sustainBox = new QCheckBox(QStringLiteral("Sustain"), this);

    auto* grid = new QGridLayout(this);
    // Each row holds the label in column 0 and the slider in column 1, with an optional control in
    // column 2. Resolution has none.
    auto row = [&](int r, const char* label, QSlider* slider, QWidget* beside) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), r, 0);
        grid->addWidget(slider, r, 1);
        if (beside)
            grid->addWidget(beside, r, 2);
    };
    row(0, "Attack Time", attack, attackCurve);
    row(1, "Decay Time", decay, decayCurve);
    row(2, "Sustain Level", sustain, sustainBox);
    row(3, "Release Time", release, releaseCurve);
    row(4, "Resolution", resolution, nullptr);

    // Only the user's own changes build points: values shown from code are
    // set with the signals blocked.
    for (QSlider* slider : {attack, decay, sustain, release, resolution})
        connect(slider, &QSlider::valueChanged, this, [this] { OnSliders(); });
    // clicked and activated fire only for the user's own actions, never for setChecked or
    // setCurrentIndex.
    connect(sustainBox, &QCheckBox::clicked, this, [this] {
        if (model.SustainClicked())
            RebuildEnvelope();
    });
    connect(attackCurve, &QComboBox::activated, this, [this](int item) {
        if (model.AttackCurveChosen(item))
            RebuildEnvelope();
    });
    connect(decayCurve, &QComboBox::activated, this, [this](int item) {
        if (model.DecayCurveChosen(item))
            RebuildEnvelope();
    });
    connect(releaseCurve, &QComboBox::activated, this, [this](int item) {
        if (model.ReleaseCurveChosen(item))
            RebuildEnvelope();
    });
    UpdateControls();
}

void CAdsrEditorDlg::SetSettings(int a, int d, int s, int r, int n, int flags)
{
    model.SetSettings(a, d, s, r, n, flags);
    UpdateControls();
}

void CAdsrEditorDlg::UpdateControls()
{
    AdsrSliders positions = model.Sliders();
    const AdsrSettings& s = model.Settings();
    // The blocker lasts for the whole of set, so valueChanged from setValue never reaches
    // OnSliders.
    auto show = [](QWidget* widget, auto set) {
        QSignalBlocker block(widget);
        set();
    };
    show(attack, [&] { attack->setValue(positions.attack); });
    show(decay, [&] { decay->setValue(positions.decay); });
    show(sustain, [&] { sustain->setValue(positions.sustain); });
    show(release, [&] { release->setValue(positions.release); });
    show(resolution, [&] { resolution->setValue(positions.resolution); });
    show(attackCurve, [&] { attackCurve->setCurrentIndex(s.attackCurve); });
    show(releaseCurve, [&] { releaseCurve->setCurrentIndex(s.releaseCurve); });
    // The decay list's item comes from the model, not straight from the settings.
    show(decayCurve, [&] { decayCurve->setCurrentIndex(model.DecayItem()); });
    show(sustainBox, [&] { sustainBox->setChecked(s.sustainOn); });
}

void CAdsrEditorDlg::OnSliders()
{
    // All five positions are read together, so moving one slider reports it along with the others'
    // current values.
    if (model.SlidersMoved({attack->value(), decay->value(), sustain->value(), release->value(), resolution->value()}))
        RebuildEnvelope();
}

void CAdsrEditorDlg::RebuildEnvelope()
{
    if (onRebuilt)
        onRebuilt(model.Build(), model.Settings());
}

void CAdsrEditorDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter ends the dialog as OK does, which only hides it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
