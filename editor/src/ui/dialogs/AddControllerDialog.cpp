/*
 * Builds the labels, the name edit and a vertical OK/Cancel box, then subscribes to the session's
 * change stream and switches the session into controller learning. Each MidiController change that
 * arrives while learning goes to SetController, which stores and shows the controller and
 * re-checks OK. Learning stops once, in done() or in the destructor, whichever runs first. The
 * subscription lasts until the dialog is destroyed.
 */
#include "ui/dialogs/AddControllerDialog.h"

#include "core/prefs/PreferenceLists.h"
#include "core/session/SongSession.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CAddControllerDlg::CAddControllerDlg(CSongSession& session, QWidget* parent) : QDialog(parent), session(session)
{
    setObjectName("AddControllerDialog");
    setWindowTitle("Add Controller");
    controllerText = new QLabel(this);
    controllerText->setObjectName("Controller");
    channelText = new QLabel(this);
    channelText->setObjectName("Channel");
    valueText = new QLabel(this);
    valueText->setObjectName("Value");
    name = new QLineEdit(this);
    name->setObjectName("Name");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(name, &QLineEdit::textChanged, this, [this] { UpdateOk(); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Move a controller to select it", this), 0, 0, 1, 2);
    grid->addWidget(new QLabel("Controller:", this), 1, 0);
    grid->addWidget(controllerText, 1, 1);
    grid->addWidget(new QLabel("Channel:", this), 2, 0);
    grid->addWidget(channelText, 2, 1);
    grid->addWidget(new QLabel("Value:", this), 3, 0);
    grid->addWidget(valueText, 3, 1);
    grid->addWidget(new QLabel("Name:", this), 4, 0);
    grid->addWidget(name, 4, 1);
    grid->addWidget(buttons, 0, 2, 5, 1);

    UpdateOk();
    name->setFocus(Qt::OtherFocusReason);
    // The subscription is made before learning starts, so the first learned message already has a
    // listener.
    subscription = session.Changes().Subscribe([this](const SongChange& change) { OnChange(change); });
    session.StartLearningControllers();
    learning = true;
}

CAddControllerDlg::~CAddControllerDlg()
{
    StopLearning();
    session.Changes().Unsubscribe(subscription);
}

void CAddControllerDlg::StopLearning()
{
    // The flag makes this idempotent: done() and the destructor both call it, but the session is
    // told to stop only once.
    if (learning)
        session.StopLearningControllers();
    learning = false;
}

void CAddControllerDlg::OnChange(const SongChange& change)
{
    // Messages that are still queued after learning has stopped are ignored.
    if (change.kind == ChangeKind::MidiController && learning)
        SetController(change.a, change.b, change.c);
}

void CAddControllerDlg::SetController(int newController, int newChannel, int newValue)
{
    controller = newController;
    channel = newChannel;
    value = newValue;
    // received is never reset, so a later controller simply replaces the one shown.
    received = true;
    channelText->setText(QString::number(channel));
    controllerText->setText(QString::number(controller));
    valueText->setText(QString::number(value));
    UpdateOk();
}

void CAddControllerDlg::UpdateOk()
{
    // The settings keep the name before a comma: a name that would not read
    // back as typed is not taken.
    ok->setEnabled(received && IsStorableControllerName(name->text().toStdString()));
}

MidiControllerBinding CAddControllerDlg::Result() const
{
    // The learned value is only shown; it is not part of the binding.
    return MidiControllerBinding{channel, controller, name->text().toStdString()};
}

void CAddControllerDlg::done(int result)
{
    // An Accepted result while OK is disabled (no controller yet, or a name that cannot be stored)
    // is ignored, and the dialog stays open.
    if (result == QDialog::Accepted && !ok->isEnabled())
        return;
    StopLearning();
    QDialog::done(result);
}

std::optional<MidiControllerBinding> RunAddControllerDialog(CSongSession& session, QWidget* parent)
{
    // The dialog lives on the stack, so returning destroys it, which also unsubscribes it from the
    // change stream.
    CAddControllerDlg dialog(session, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Result();
}
