// The ADSR Envelope Editor: a modeless tool window whose sliders, curve
// lists and Sustain box build a point list (CAdsrEditorModel). Close,
// Escape and Enter only hide it. Values shown from code never build points;
// every change of the user's does, and is handed to onRebuilt.
#pragma once

#include "core/envelope/AdsrEditorModel.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QSlider;

class CAdsrEditorDlg : public QDialog {
public:
    explicit CAdsrEditorDlg(QWidget* parent = nullptr);

    // An envelope's ADSR values, shown without building points.
    void SetSettings(int attack, int decay, int sustain, int release, int resolution, int flags);
    // Builds the points from the settings and hands them on.
    void RebuildEnvelope();
    const CAdsrEditorModel& Model() const { return model; }

    // The points in record coordinates (y = amplitude) with their sustain
    // point, and the settings they came from.
    std::function<void(const EnvelopeShape&, const AdsrSettings&)> onRebuilt;

    QSlider* AttackSlider() const { return attack; }
    QSlider* DecaySlider() const { return decay; }
    QSlider* SustainSlider() const { return sustain; }
    QSlider* ReleaseSlider() const { return release; }
    QSlider* ResolutionSlider() const { return resolution; }
    QComboBox* AttackCurve() const { return attackCurve; }
    QComboBox* DecayCurve() const { return decayCurve; }
    QComboBox* ReleaseCurve() const { return releaseCurve; }
    QCheckBox* SustainBox() const { return sustainBox; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateControls();
    void OnSliders();

    CAdsrEditorModel model;
    QSlider* attack;
    QSlider* decay;
    QSlider* sustain;
    QSlider* release;
    QSlider* resolution;
    QComboBox* attackCurve;
    QComboBox* decayCurve;
    QComboBox* releaseCurve;
    QCheckBox* sustainBox;
};
