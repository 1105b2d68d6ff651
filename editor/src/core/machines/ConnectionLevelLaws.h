// How the machine graph window's drags turn into a connection's amp and
// pan. The amp slider is a decibel scale: 204.8 slider units per dB, 0 at
// the top is 0 dB (amp 16384), 16384 at the bottom is -80 dB, and the
// bottom 64 units are silence.
#pragma once

inline constexpr double SliderBottom = 16384.0;
// Slider units per pixel of an amp drag (0.625 dB) and pan units per pixel
// of a pan drag.
inline constexpr int AmpDragStep = 128;
inline constexpr int PanDragStep = 128;

// The slider position of an amp: a whole number, negative above unity gain.
double AmpToSlider(int amp);
// The amp of a slider position, never below 0.
int SliderToAmp(double position);

// The slider position after a vertical drag of dy pixels (down is quieter),
// kept on the slider. A drag keeps this position from its press on rather
// than deriving it again from the stored amp, whose truncation would swallow
// small steps and keep quiet amps from ever rising.
double DraggedSlider(double position, int dy);
// The pan after a horizontal drag of dx pixels, kept in 0..32768.
int DraggedPan(int pan, int dx);
