#pragma once

#include <QComboBox>

#include <functional>

// A drop-down list that tells when its list part closes, chosen or not, so
// that its window can give the keyboard back to its editor.
class CClosingComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onClosed;

    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (onClosed)
            onClosed();
    }
};
