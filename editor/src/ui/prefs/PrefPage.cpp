/*
 * Fills a page only once, on its first show or through EnsureFilled; SetModified sets the flag and
 * then calls onModified if one is set.
 */
#include "ui/prefs/PrefPage.h"

void CPrefPage::EnsureFilled()
{
    if (shown)
        return;
    shown = true;
    Fill();
}

void CPrefPage::SetModified()
{
    modified = true;
    if (onModified)
        onModified();
}

void CPrefPage::showEvent(QShowEvent* event)
{
    EnsureFilled();
    QWidget::showEvent(event);
}
