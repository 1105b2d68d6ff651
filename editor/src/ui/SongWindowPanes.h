// A song window's view made of more than one pane: F6 and Shift+F6 go
// round them in this order.
#pragma once

#include <vector>

class QWidget;

class ISongWindowPanes {
public:
    virtual ~ISongWindowPanes() = default;
    virtual std::vector<QWidget*> Panes() const = 0;
};
