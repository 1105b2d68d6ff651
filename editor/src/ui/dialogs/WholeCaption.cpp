#include "ui/dialogs/WholeCaption.h"

#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QString>

namespace {

// Title bars commonly set the caption a quarter larger than the text.
constexpr double CaptionScale = 1.25;
// The window's icon, its three buttons and the margins beside them.
constexpr int TitleBarFurniture = 4 * 32 + 24;

}  // namespace

int CaptionBarWidth(const QString& caption, const QFont& font)
{
    QFont title(font);
    title.setBold(true);
    if (title.pointSizeF() > 0)
        title.setPointSizeF(title.pointSizeF() * CaptionScale);
    else
        title.setPixelSize(static_cast<int>(title.pixelSize() * CaptionScale));
    return QFontMetrics(title).horizontalAdvance(caption) + TitleBarFurniture;
}

void FitCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    // The box takes its width from its layout's minimum (and then fixes it).
    const int margins = grid->contentsMargins().left() + grid->contentsMargins().right();
    const int width = CaptionBarWidth(box.windowTitle(), box.font()) - margins;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}
