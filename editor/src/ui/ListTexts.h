// A drop-down or list box (QComboBox, QListWidget) that mirrors a list of
// the editor core: filled again only when its texts differ, so that a
// change of the selection alone leaves the items as they are.
#pragma once

#include <QAbstractItemModel>
#include <QStringList>

#include <string>
#include <vector>

template <class Box>
void ShowTexts(Box& box, const std::vector<std::string>& texts)
{
    QStringList wanted;
    for (const std::string& text : texts)
        wanted << QString::fromStdString(text);
    QStringList held;
    for (int i = 0; i < box.count(); ++i)
        held << box.model()->index(i, 0).data().toString();
    if (held != wanted) {
        box.clear();
        box.addItems(wanted);
    }
}
