#include "ui/group_box.h"

#include <QPainter>
#include <QStyle>

namespace telyx::ui {

namespace {

// Room between the frame's left corner and the title, and around the title's text.
constexpr int kTitleIndent = 6;
constexpr int kTitlePadding = 3;

} // namespace

TemplateGroupBox::TemplateGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) { }

QRect TemplateGroupBox::frameRect() const { return rect().adjusted(0, fontMetrics().height() / 2, -1, -1); }

QRect TemplateGroupBox::titleRect() const
{
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, title());
    return QRect(kTitleIndent, 0, text.width() + 2 * kTitlePadding, text.height()).intersected(rect());
}

void TemplateGroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect titleArea = title().isEmpty() ? QRect() : titleRect();
    painter.save();
    // The line stops either side of the title.
    painter.setClipRegion(QRegion(rect()).subtracted(QRegion(titleArea)));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Mid));
    painter.drawRect(frameRect());
    painter.restore();
    if (!titleArea.isEmpty())
        style()->drawItemText(&painter, titleArea.adjusted(kTitlePadding, 0, -kTitlePadding, 0),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(), isEnabled(), title(),
                              QPalette::WindowText);
}

} // namespace telyx::ui
