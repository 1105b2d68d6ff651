/*
 * Builds the tip dialog. A white framed area holds the bulb picture, the heading and the wrapping
 * tip text; below it are the start-up check box, Next Tip and Close. Next Tip moves the model on
 * and shows its tip again. accept stores the check box before the dialog closes.
 */
#include "ui/startup/TipDlg.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

CTipDlg::CTipDlg(platform::Settings& settings, const std::string& tipsFile, QWidget* parent)
    : QDialog(parent), tips(settings, tipsFile)
{
    setWindowTitle("Tip of the Day");
    // 231 x 164 dialog units.
    resize(347, 267);
    auto* area = new QFrame(this);
    area->setObjectName("TipArea");
    area->setFrameShape(QFrame::Box);
    area->setAutoFillBackground(true);
    QPalette white = area->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    // The white palette applies to the whole area, so the picture's white background blends in.
    area->setPalette(white);
    auto* picture = new QLabel(area);
    picture->setPixmap(Picture());
    auto* heading = new QLabel(tipmsg::DidYouKnow, area);
    QFont bold = heading->font();
    bold.setBold(true);
    // The heading is four points larger than the label's own font.
    bold.setPointSize(bold.pointSize() + 4);
    heading->setFont(bold);
    tipText = new QLabel(area);
    tipText->setObjectName("TipText");
    tipText->setWordWrap(true);
    tipText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(heading, 1);
    auto* inside = new QVBoxLayout(area);
    inside->addLayout(top);
    inside->addWidget(tipText, 1);

    startup = new QCheckBox("&Show Tips on StartUp", this);
    // The check box starts from the stored start-up choice.
    startup->setChecked(tips.ShowAtStartup());
    next = new QPushButton("&Next Tip", this);
    // Not auto-default, so Return presses Close, the default button.
    next->setAutoDefault(false);
    // Disabled when the model has no tips.
    next->setEnabled(tips.HasTips());
    closeButton = new QPushButton("&Close", this);
    closeButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(startup, 1);
    buttons->addWidget(next);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(area, 1);
    layout->addLayout(buttons);

    connect(next, &QPushButton::clicked, this, [this] {
        tips.NextTip();
        ShowTip();
    });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    // The first tip is shown before the dialog opens.
    ShowTip();
}

void CTipDlg::ShowTip()
{
    tipText->setText(QString::fromStdString(tips.Tip()));
    // The button state is checked again after each tip.
    next->setEnabled(tips.HasTips());
}

void CTipDlg::accept()
{
    // Stored before the dialog closes.
    tips.StoreShowAtStartup(startup->isChecked());
    QDialog::accept();
}

QPixmap CTipDlg::Picture()
{
    // A light bulb.
    QPixmap picture(40, 53);
    // Filled white first, because a fresh QPixmap's contents are undefined.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(120, 100, 20), 1.5));
    painter.setBrush(QColor(255, 226, 90));
    QPainterPath bulb;
    // The glass is a circle 28 pixels across. The grey base below it runs from y 31 to 43, then a
    // small rounded cap.
    bulb.addEllipse(QRectF(6, 4, 28, 28));
    painter.drawPath(bulb);
    painter.setBrush(QColor(160, 160, 170));
    painter.drawRect(QRectF(13, 31, 14, 12));
    painter.drawLine(QPointF(13, 35), QPointF(27, 35));
    painter.drawLine(QPointF(13, 39), QPointF(27, 39));
    painter.setBrush(QColor(90, 90, 100));
    painter.drawRoundedRect(QRectF(15, 43, 10, 5), 2, 2);
    return picture;
}
