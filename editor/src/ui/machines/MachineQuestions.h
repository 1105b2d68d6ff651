// The machine graph window's own questions as message boxes, made ready but
// not yet run, so that tests can show them and answer with keys.
#pragma once

#include "core/machines/MachineViewPrompts.h"

class QAbstractButton;
class QMessageBox;
class QWidget;

// "No undo!" under "Remove machine?", Yes and No, No preselected.
QMessageBox* NewRemoveMachineQuestion(QWidget* parent);
// "Zade": which channel a mono input takes from a stereo output; "&Left"
// is the default, "&Right", Escape and closing give the right channel.
QMessageBox* NewStereoChannelQuestion(QWidget* parent);
StereoChannel StereoChannelAnswer(QMessageBox& question);
