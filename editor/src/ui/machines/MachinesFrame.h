// The "Machines" song window around the machine graph view: no system menu,
// closing only minimises it, and it always shows maximised when activated.
#pragma once

#include "ui/SongFrame.h"

class CMachinesView;

class CMachinesFrame : public CSongFrame {
public:
    explicit CMachinesFrame(CMachinesView* view, QWidget* parent = nullptr);

    CMachinesView* View() const { return view; }

private:
    CMachinesView* view;
};
