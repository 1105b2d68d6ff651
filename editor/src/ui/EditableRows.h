#pragma once

#include <QTreeWidget>

// Gives tree exactly count top-level rows, editable in place. Rows are made
// or dropped at the end only, so the texts are rewritten into the items
// that are there: an item whose in-place edit is still being committed
// lives on.
inline void KeepEditableRows(QTreeWidget& tree, int count)
{
    while (tree.topLevelItemCount() > count)
        delete tree.takeTopLevelItem(tree.topLevelItemCount() - 1);
    while (tree.topLevelItemCount() < count) {
        auto* item = new QTreeWidgetItem(&tree);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}
