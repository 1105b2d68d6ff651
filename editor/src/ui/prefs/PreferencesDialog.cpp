/*
 * Creates the four pages as tabs and fills the first one at once. Each page's onModified is wired
 * to enable Apply. Apply and OK both run ApplyShownPages, which applies only the pages shown at
 * least once, in tab order. It stops at the first page that fails and brings that page to the
 * front. OK closes the dialog only when every shown page succeeded.
 */
#include "ui/prefs/PreferencesDialog.h"

#include "ui/prefs/PrefAudioPage.h"
#include "ui/prefs/PrefMidiOutPage.h"
#include "ui/prefs/PrefMidiPage.h"
#include "ui/prefs/PrefWavetablePage.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CPreferences::CPreferences(CSongSession& session, IUserPrompts& prompts, QWidget* parent) : QDialog(parent)
{
    setObjectName("Preferences");
    setWindowTitle("Preferences");
    tabs = new QTabWidget(this);
    audio = new CPrefAudio(session, tabs);
    wavetable = new CPrefWavetable(session, prompts, tabs);
    midi = new CPrefMIDI(session, tabs);
    midiOut = new CPrefMidiOut(session, prompts, tabs);
    tabs->addTab(audio, "Wave Output");
    tabs->addTab(wavetable, "Wavetable");
    tabs->addTab(midi, "MIDI Input");
    tabs->addTab(midiOut, "MIDI Output");
    tabs->setCurrentIndex(0);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    apply = buttons->button(QDialogButtonBox::Apply);
    cancel = buttons->button(QDialogButtonBox::Cancel);
    // Apply stays disabled until some page reports a change.
    apply->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    for (CPrefPage* page : {static_cast<CPrefPage*>(audio), static_cast<CPrefPage*>(wavetable),
                            static_cast<CPrefPage*>(midi), static_cast<CPrefPage*>(midiOut)})
        page->onModified = [this] { apply->setEnabled(true); };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    // The first page counts as shown from the start.
    audio->EnsureFilled();
    resize(420, 340);
}

bool CPreferences::ApplyShownPages()
{
    for (int i = 0; i < tabs->count(); ++i) {
        // Every tab holds a CPrefPage, which the constructor guarantees.
        auto* page = static_cast<CPrefPage*>(tabs->widget(i));
        // A page never shown was never filled, so it has nothing to apply.
        if (!page->Shown())
            continue;
        if (!page->Apply()) {
            // The failing page is brought to the front, and the pages after it are not applied.
            tabs->setCurrentWidget(page);
            return false;
        }
        // The modified flag is cleared only after the page applied successfully.
        page->ClearModified();
    }
    return true;
}

void CPreferences::OnApply()
{
    if (ApplyShownPages())
        apply->setEnabled(false);
}

void CPreferences::accept()
{
    // When an apply step fails, the dialog stays open on the failing page.
    if (ApplyShownPages())
        QDialog::accept();
}
