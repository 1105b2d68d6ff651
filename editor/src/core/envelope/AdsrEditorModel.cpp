/*
 * Keeps the ADSR dialog's settings in step with its controls. Record values come in through
 * SetSettings, and sliders map to times and levels at a factor of 4. Each handler edits one field
 * and answers whether the points are to be built again.
 */
#include "core/envelope/AdsrEditorModel.h"

#include <algorithm>

void CAdsrEditorModel::SetSettings(int attack, int decay, int sustain, int release, int resolution, int flags)
{
    settings = UnpackAdsr(attack, decay, sustain, release, std::clamp(resolution, AdsrResolutionMin, AdsrResolutionMax),
                          flags);
}

AdsrSliders CAdsrEditorModel::Sliders() const
{
    // Each slider shows a quarter of its value: a sustain of 60000 shows 15000, and 65535 shows
    // 16383.
    auto quarter = [](int v) { return std::clamp(v / 4, 0, AdsrSliderMax); };
    return {quarter(settings.attack), quarter(settings.decay), quarter(settings.sustain), quarter(settings.release),
            std::clamp(settings.resolution, AdsrResolutionMin, AdsrResolutionMax)};
}

bool CAdsrEditorModel::SlidersMoved(const AdsrSliders& sliders)
{
    auto times4 = [](int position) { return std::clamp(position, 0, AdsrSliderMax) * 4; };
    settings.attack = times4(sliders.attack);
    // Decay and release never go below 1 from a slider. A position of 16383 gives 65532, so a
    // sustain of 65535 comes only from a record.
    settings.decay = std::max(times4(sliders.decay), 1);
    settings.sustain = std::min(times4(sliders.sustain), EnvelopeMax);
    settings.release = std::max(times4(sliders.release), 1);
    settings.resolution = std::clamp(sliders.resolution, AdsrResolutionMin, AdsrResolutionMax);
    return true;
}

bool CAdsrEditorModel::SustainClicked()
{
    settings.sustainOn = !settings.sustainOn;
    return true;
}

bool CAdsrEditorModel::AttackCurveChosen(int item)
{
    if (item < 0 || item >= static_cast<int>(AdsrAttackCurveItems.size()))
        return false;
    settings.attackCurve = item;
    return true;
}

bool CAdsrEditorModel::ReleaseCurveChosen(int item)
{
    if (item < 0 || item >= static_cast<int>(AdsrReleaseCurveItems.size()))
        return false;
    settings.releaseCurve = item;
    return true;
}

bool CAdsrEditorModel::DecayCurveChosen(int item)
{
    if (item < 0 || item >= static_cast<int>(AdsrDecayCurveItems.size()))
        return false;
    // Any item other than 0 means a logarithmic decay.
    settings.linearDecay = item == 0;
    return true;
}
