/*
 * Shows the preference driver names in a combo box and selects the current driver when filled.
 * Apply switches to whichever index is chosen. "&Config" opens one settings dialog at a time,
 * always for the current driver. The dialog's accepted values go straight to ConfigureAudioDriver,
 * without waiting for Apply.
 */
#include "ui/prefs/PrefAudioPage.h"

#include "core/prefs/PreferenceEdits.h"
#include "core/session/SongSession.h"
#include "ui/prefs/DriverConfigDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

CPrefAudio::CPrefAudio(CSongSession& session, QWidget* parent) : CPrefPage(parent), session(session)
{
    setObjectName("WaveOutputPage");
    drivers = new QComboBox(this);
    drivers->setObjectName("Driver");
    config = new QPushButton("&Config", this);
    config->setObjectName("Config");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Driver:", this), 0, 0);
    grid->addWidget(drivers, 0, 1);
    grid->addWidget(config, 0, 2);
    auto* note = new QLabel("The driver is not initialized until you click Apply or OK", this);
    note->setWordWrap(true);
    grid->addWidget(note, 1, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    // Only the user's choices: entries set from code emit no activated().
    connect(drivers, &QComboBox::activated, this, [this] { SetModified(); });
    connect(config, &QPushButton::clicked, this, [this] { OnConfig(); });
}

CDriverConfigDlg* CPrefAudio::ConfigDialog() const { return configDialog; }

void CPrefAudio::Fill()
{
    // Signals stay blocked while the list is rebuilt, so the passing index changes of clear() and
    // addItem() reach no listener.
    QSignalBlocker quiet(drivers);
    drivers->clear();
    for (const std::string& name : session.Preferences().DriverNames())
        drivers->addItem(QString::fromStdString(name));
    // A CurrentDriver of −1 leaves nothing selected, which Apply then refuses.
    drivers->setCurrentIndex(session.Preferences().CurrentDriver());
}

void CPrefAudio::OnConfig()
{
    // Only one dialog at a time; configDialog becomes null again once the dialog deletes itself.
    if (configDialog)
        return;
    CPreferenceEdits& edits = session.Preferences();
    std::vector<std::string> names = edits.DriverNames();
    int current = edits.CurrentDriver();
    if (current < 0)
        return;
    // The current driver's, whatever the list shows: that is the driver
    // whose device the new settings reopen.
    configDialog = new CDriverConfigDlg(names[static_cast<size_t>(current)], edits.CurrentDriverSettings(), this);
    configDialog->setAttribute(Qt::WA_DeleteOnClose);
    // The pointer is captured by value; accepted is emitted before closing deletes the dialog, so
    // its values can still be read.
    connect(configDialog, &QDialog::accepted, this, [this, dialog = configDialog.data()] {
        session.Preferences().ConfigureAudioDriver(dialog->Values());
    });
    // open() shows the dialog window-modal and returns at once; the result comes through accepted.
    configDialog->open();
}

// Fails when no driver is selected; otherwise returns SwitchAudioDriver's result.
bool CPrefAudio::Apply()
{
    int chosen = drivers->currentIndex();
    if (chosen < 0)
        return false;
    return session.Preferences().SwitchAudioDriver(chosen);
}
