// The road between an envelope record of a wave and the envelope control:
// every y passes as 65535 - y in both directions, and the sustain point is
// bit 16 of a record point's y.
#pragma once

#include "core/envelope/EnvelopeShape.h"

#include <quom/MachineInterface.h>

#include <vector>

struct CWaveEnvelope;

// What the control shows for a record: its points turned upside down, with
// the last point that carries the sustain mark as the sustain point.
EnvelopeShape ControlShapeOf(const CWaveEnvelope& envelope);
// The neutral line shown when there is no envelope to edit: (0, 0) and
// (65535, 65535) in the control, no sustain point.
EnvelopeShape NeutralControlShape();
// The record's points for what the control holds: x and y brought into
// 0..65535, y turned back, the sustain mark on the sustain point only.
std::vector<CEnvelopePoint> RecordPointsOf(const EnvelopeShape& control);
// The same shape with y turned over (record to control or back), values
// brought into 0..65535.
EnvelopeShape FlippedShape(const EnvelopeShape& shape);
