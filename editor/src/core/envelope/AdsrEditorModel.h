// What the ADSR Envelope Editor dialog shows and does, without its widgets:
// the settings behind its sliders, curve lists and Sustain box, and the
// point list they give.
#pragma once

#include "core/envelope/AdsrBuilder.h"

#include <array>

// The sliders' positions: the four time and level sliders show their value
// divided by 4 (0..16383), the resolution slider its value (2..50).
struct AdsrSliders {
    int attack = 0;
    int decay = 0;
    int sustain = 0;
    int release = 0;
    int resolution = 0;
    bool operator==(const AdsrSliders&) const = default;
};

inline constexpr int AdsrSliderMax = 16383;
inline constexpr int AdsrSliderLine = 16;
inline constexpr int AdsrSliderPage = 256;
inline constexpr int AdsrResolutionMin = 2;
inline constexpr int AdsrResolutionMax = 50;

inline constexpr std::array<const char*, 4> AdsrAttackCurveItems = {"Linear", "48dB Logarithmic", "64dB Logarithmic",
                                                                    "96dB Logarithmic"};
inline constexpr std::array<const char*, 4> AdsrReleaseCurveItems = {"Linear", "-48dB Logarithmic", "-64dB Logarithmic",
                                                                     "-96dB Logarithmic"};
inline constexpr std::array<const char*, 2> AdsrDecayCurveItems = {"Linear", "Logarithmic"};

class CAdsrEditorModel {
public:
    const AdsrSettings& Settings() const { return settings; }
    int Flags() const { return PackAdsrFlags(settings); }

    // An envelope record's values, shown without building points. A
    // resolution the slider cannot show (a damaged song's 0, say) is
    // brought into 2..50.
    void SetSettings(int attack, int decay, int sustain, int release, int resolution, int flags);
    AdsrSliders Sliders() const;
    // The decay list's item: 0 linear, 1 logarithmic.
    int DecayItem() const { return settings.linearDecay ? 0 : 1; }

    // The user's changes; each answers whether the points are to be built
    // again. Slider positions outside their ranges are brought in.
    bool SlidersMoved(const AdsrSliders& sliders);
    bool SustainClicked();
    // Item -1 (no selection) or one outside the list changes nothing.
    bool AttackCurveChosen(int item);
    bool ReleaseCurveChosen(int item);
    bool DecayCurveChosen(int item);

    EnvelopeShape Build() const { return BuildAdsrPoints(settings); }

private:
    AdsrSettings settings;
};
