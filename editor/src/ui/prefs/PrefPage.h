// One page of the preferences: filled when it is first shown, applied by
// OK and Apply only once it has been shown, and marked modified (which
// enables Apply) when the user changes something on it.
// User-interface thread only.
#pragma once

#include <QWidget>

#include <functional>

class CPrefPage : public QWidget {
public:
    using QWidget::QWidget;

    bool Shown() const { return shown; }
    bool Modified() const { return modified; }
    // Fills the page now unless it is filled already (the dialog shows its
    // first page at once).
    void EnsureFilled();
    // Makes the page's choices the program's; false stops the apply steps
    // (the page has told the user why when there is something to tell).
    virtual bool Apply() = 0;
    void ClearModified() { modified = false; }

    // Called when the page becomes modified.
    std::function<void()> onModified;

protected:
    virtual void Fill() = 0;
    void SetModified();
    void showEvent(QShowEvent* event) override;

private:
    bool shown = false;
    bool modified = false;
};
