#include "ui/envelope/EnvelopePanel.h"

#include "core/edits/EnvelopeEdits.h"
#include "core/envelope/AdsrBuilder.h"
#include "core/envelope/EnvelopeBridge.h"
#include "core/session/SongSession.h"
#include "ui/envelope/AdsrEditorDialog.h"
#include "ui/envelope/EnvelopeControl.h"

#include <wave/WaveEnvelope.h>
#include <wave/WaveTable.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// The panel's pieces, relative to its top-left corner (where the machine
// list lies): the envelope list 128 pixels on, the box 256 on and 4 down,
// the control 28 down over the whole width.
constexpr int ListWidth = 120;
constexpr int RowHeight = 22;
constexpr int ControlTop = 28;
const QRect EnvelopeListPlace(128, 0, ListWidth, RowHeight);
const QRect DisabledPlace(256, 4, 76, 16);
const QRect AdsrPlace(340, 0, 56, RowHeight);

}  // namespace

CEnvelopePanel::CEnvelopePanel(CSongSession& session, QWidget* parent) : QWidget(parent), session(session)
{
    setObjectName("EnvelopePanel");
    envelopeList = new QComboBox(this);
    disabledBox = new QCheckBox(QStringLiteral("Disabled"), this);
    control = new CEnvelope(this);
    adsrButton = new QPushButton(QStringLiteral("ADSR"), this);
    adsrDialog = new CAdsrEditorDlg(this);

    envelopeList->setGeometry(EnvelopeListPlace);
    disabledBox->setGeometry(DisabledPlace);
    adsrButton->setGeometry(AdsrPlace);
    resize(FormGeometry({716, 400}).size());

    connect(envelopeList, &QComboBox::activated, this, [this] { ShowEnvelope(); });
    connect(disabledBox, &QCheckBox::clicked, this, [this] { OnDisabled(); });
    connect(adsrButton, &QPushButton::clicked, this, [this] { OnAdsr(); });
    control->onEnvelopeChanged = [this](const EnvelopeShape& shape) { return OnEnvelopeChanged(shape); };
    adsrDialog->onRebuilt = [this](const EnvelopeShape& points, const AdsrSettings& settings) {
        OnAdsrRebuilt(points, settings);
    };
    subscription = session.Changes().Subscribe([this](const SongChange& change) { OnChange(change); });
    SetPreviewMachine(nullptr);
    SetSlot(-1);
}

CEnvelopePanel::~CEnvelopePanel() { session.Changes().Unsubscribe(subscription); }

QRect CEnvelopePanel::FormGeometry(QSize client)
{
    return {300, client.height() - 158, std::max(client.width() - 316, ListWidth), 150};
}

void CEnvelopePanel::resizeEvent(QResizeEvent* event)
{
    control->setGeometry(0, ControlTop, width(), std::max(height() - ControlTop, 1));
    QWidget::resizeEvent(event);
}

int CEnvelopePanel::EnvelopeIndex() const { return envelopeList->currentIndex(); }

void CEnvelopePanel::SetSlot(int newSlot)
{
    slot = newSlot >= 0 && newSlot < CWaveTable::SlotCount ? newSlot : -1;
    disabledBox->setEnabled(session.Envelopes().HasWave(slot));
    ShowEnvelope();
}

void CEnvelopePanel::SetPreviewMachine(const CHostMachine* newMachine)
{
    machine = newMachine;
    RefillEnvelopeList();
}

void CEnvelopePanel::RefillEnvelopeList()
{
    {
        QSignalBlocker block(envelopeList);
        envelopeList->clear();
        if (machine) {
            for (const std::string& name : session.Envelopes().EnvelopeNames(machine))
                envelopeList->addItem(QString::fromStdString(name));
        } else {
            envelopeList->addItem(QStringLiteral("<none>"));
        }
        envelopeList->setCurrentIndex(envelopeList->count() > 0 ? 0 : -1);
    }
    ShowEnvelope();
}

void CEnvelopePanel::ShowEnvelope()
{
    CEnvelopeEdits& edits = session.Envelopes();
    int index = EnvelopeIndex();
    ShowDisabled();
    // No wave, no such envelope or no lock: nothing to show.
    const std::optional<CWaveEnvelope> envelope =
        index >= 0 ? edits.EnvelopeCopy(slot, index) : std::optional<CWaveEnvelope>();
    if (!envelope) {
        ClearEnvelopeDisplay();
        // An envelope made from here starts with the initial settings: the
        // dialog shows those, not the last envelope's.
        ShowAdsrSettings(CWaveEnvelope{});
        return;
    }
    // A change this panel made comes back with the points the control
    // already holds: a drag in progress goes on.
    EnvelopeShape shape = ControlShapeOf(*envelope);
    if (shape != control->Shape())
        control->SetEnvelope(shape);
    ShowAdsrSettings(*envelope);
}

void CEnvelopePanel::ShowAdsrSettings(const CWaveEnvelope& envelope)
{
    // The dialog's own settings are on their way into the record.
    if (!applyingAdsr)
        adsrDialog->SetSettings(envelope.attack, envelope.decay, envelope.sustain, envelope.release,
                                envelope.resolution, envelope.adsrFlags);
}

void CEnvelopePanel::ShowDisabled()
{
    const std::optional<CWaveEnvelope> envelope = session.Envelopes().EnvelopeCopy(slot, EnvelopeIndex());
    QSignalBlocker block(disabledBox);
    disabledBox->setChecked(!envelope || !EnvelopeEnabled(*envelope));
}

void CEnvelopePanel::ClearEnvelopeDisplay()
{
    if (control->Shape() != NeutralControlShape())
        control->SetEnvelope(NeutralControlShape());
}

bool CEnvelopePanel::OnEnvelopeChanged(const EnvelopeShape& shape)
{
    int index = EnvelopeIndex();
    if (session.Envelopes().HasWave(slot) && index >= 0 &&
        session.Envelopes().SetPoints(slot, index, RecordPointsOf(shape)))
        return true;
    // Nothing took the points: the control shows what is there again.
    ShowEnvelope();
    return false;
}

void CEnvelopePanel::OnDisabled()
{
    CEnvelopeEdits& edits = session.Envelopes();
    if (const std::optional<CWaveEnvelope> envelope = edits.EnvelopeCopy(slot, EnvelopeIndex()))
        edits.SetEnabled(slot, EnvelopeIndex(), !EnvelopeEnabled(*envelope));
    ShowDisabled();
}

// Opening the dialog shows the envelope's settings and leaves its points
// alone: a drawn envelope is rebuilt only when the user changes a control.
void CEnvelopePanel::OnAdsr()
{
    ShowEnvelope();
    adsrDialog->show();
    adsrDialog->raise();
}

// The dialog's points are shown; while it is open they also go into the
// envelope, through the same road as the points the user draws, and its
// settings beside them. Settings shown while it is hidden reach nothing.
void CEnvelopePanel::OnAdsrRebuilt(const EnvelopeShape& points, const AdsrSettings& settings)
{
    EnvelopeShape shape = FlippedShape(points);
    control->SetEnvelope(shape);
    if (!adsrDialog->isVisible())
        return;
    applyingAdsr = true;
    if (OnEnvelopeChanged(shape))
        session.Envelopes().SetAdsr(slot, EnvelopeIndex(), settings);
    applyingAdsr = false;
}

void CEnvelopePanel::UpdateEnvelopePosition()
{
    int position = -1;
    if (machine && session.Envelopes().HasWave(slot) && EnvelopeIndex() >= 0)
        position = session.Envelopes().PreviewPosition(machine, EnvelopeIndex());
    control->SetPlayPosition(position);
}

void CEnvelopePanel::OnChange(const SongChange& change)
{
    switch (change.kind) {
    case ChangeKind::ParameterValues:
        UpdateEnvelopePosition();
        break;
    case ChangeKind::MachineRemoving:
        if (change.machine == machine)
            SetPreviewMachine(nullptr);
        break;
    case ChangeKind::SongCleared:
    case ChangeKind::SongLoaded:
    case ChangeKind::Resync:
        if (change.kind != ChangeKind::Resync)
            machine = nullptr;
        RefillEnvelopeList();
        SetSlot(slot);
        break;
    case ChangeKind::WaveChanged:
        if (change.a == 0 || change.a == slot + 1)
            SetSlot(slot);
        break;
    case ChangeKind::EnvelopeChanged:
        if (change.a == slot + 1 && change.b == EnvelopeIndex())
            ShowEnvelope();
        break;
    default:
        break;
    }
}
