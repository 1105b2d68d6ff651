/*
 * Shows full cut to the label's current width with a trailing ellipsis, again on each new text and
 * each resize, while the tool tip keeps the whole text.
 */
#include "ui/ElidedLabel.h"

#include <QFontMetrics>

CElidedLabel::CElidedLabel(QWidget* parent) : QLabel(parent)
{
    // The layout's width, never the text's.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
}

void CElidedLabel::SetFullText(const QString& text)
{
    full = text;
    setToolTip(text);
    Elide();
}

void CElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    Elide();
}

void CElidedLabel::Elide() { setText(fontMetrics().elidedText(full, Qt::ElideRight, width())); }
