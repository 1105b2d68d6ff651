#include "ui/envelope/WaveTableEnvelope.h"

#include "ui/envelope/EnvelopePanel.h"
#include "ui/wavetable/WaveTableView.h"

CEnvelopePanel* AttachEnvelopePanel(CWaveTableView& view, CSongSession& session)
{
    auto* panel = new CEnvelopePanel(session);
    view.SetEnvelopePanel(panel);
    // The panel is the view's child: it lives as long as these hooks.
    view.onWaveShown = [&view, panel] { panel->SetSlot(view.Model().Slot()); };
    view.onMachineChosen = [&view, panel] { panel->SetPreviewMachine(view.Model().ChosenMachine()); };
    panel->SetPreviewMachine(view.Model().ChosenMachine());
    panel->SetSlot(view.Model().Slot());
    return panel;
}
