// A line of text that never widens its window: what does not fit the width
// the layout gives it ends in an ellipsis, and the whole text is its tool
// tip.
// User-interface thread only.
#pragma once

#include <QLabel>
#include <QString>

class CElidedLabel : public QLabel {
public:
    explicit CElidedLabel(QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    const QString& FullText() const { return full; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();

    QString full;
};
