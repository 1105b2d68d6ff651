// The envelope panel in the wave table's form: it takes the panel's place
// there and follows the form's selected slot and preview machine.
#pragma once

class CEnvelopePanel;
class CSongSession;
class CWaveTableView;

CEnvelopePanel* AttachEnvelopePanel(CWaveTableView& view, CSongSession& session);
