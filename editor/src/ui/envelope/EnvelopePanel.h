// The envelope side of the wave table: the envelope list (the preview
// machine's names for the selected wave's envelopes), the "Disabled" box,
// the envelope control, the "ADSR" button and the ADSR dialog it shows.
// Points the user draws reach the wave's envelope through the session's
// envelope edits; the play mark follows the preview machine at every pump
// of the change stream.
#pragma once

#include "core/envelope/EnvelopeShape.h"

#include <QWidget>

class CAdsrEditorDlg;
class CEnvelope;
class CHostMachine;
class CSongSession;
class QCheckBox;
class QComboBox;
class QPushButton;
struct AdsrSettings;
struct CWaveEnvelope;
struct SongChange;

class CEnvelopePanel : public QWidget {
public:
    CEnvelopePanel(CSongSession& session, QWidget* parent = nullptr);
    ~CEnvelopePanel() override;

    // Where the panel sits on the wave table form of a client size: from
    // the machine list's corner to the form's right and bottom margins.
    // Its top-left 128 x 28 pixels, in front of the envelope list, are left
    // to the wave table's machine list.
    static QRect FormGeometry(QSize client);

    // The wave table's selected slot (0..199, -1 none): shows its envelope.
    void SetSlot(int slot);
    // The wave table's preview machine, null for "<none>": fills the
    // envelope list again from its envelope names.
    void SetPreviewMachine(const CHostMachine* machine);

    // Shows the envelope the list selects, or the neutral line.
    void ShowEnvelope();
    // The play mark from the preview machine, -1 when there is none.
    void UpdateEnvelopePosition();

    int Slot() const { return slot; }
    int EnvelopeIndex() const;
    CEnvelope* Control() const { return control; }
    QComboBox* EnvelopeList() const { return envelopeList; }
    QCheckBox* DisabledBox() const { return disabledBox; }
    QPushButton* AdsrButton() const { return adsrButton; }
    CAdsrEditorDlg* AdsrDialog() const { return adsrDialog; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnChange(const SongChange& change);
    void RefillEnvelopeList();
    void ClearEnvelopeDisplay();
    bool OnEnvelopeChanged(const EnvelopeShape& control);
    void OnDisabled();
    void OnAdsr();
    void OnAdsrRebuilt(const EnvelopeShape& points, const AdsrSettings& settings);
    void ShowDisabled();
    void ShowAdsrSettings(const CWaveEnvelope& envelope);

    CSongSession& session;
    int subscription = 0;
    int slot = -1;
    const CHostMachine* machine = nullptr;
    bool applyingAdsr = false;
    QComboBox* envelopeList;
    QCheckBox* disabledBox;
    CEnvelope* control;
    QPushButton* adsrButton;
    CAdsrEditorDlg* adsrDialog;
};
