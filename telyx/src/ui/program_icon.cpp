#include "ui/program_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace telyx::ui {

QPixmap ProductBitmap(const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    painter.setPen(QPen(QColor(0x20, 0x30, 0x60), 1));
    painter.setBrush(QColor(0x2e, 0x5c, 0xb8));
    painter.drawRoundedRect(area, size.width() / 6.0, size.height() / 6.0);

    // A telephone handset across the upper half and the set's body below it.
    const qreal w = area.width();
    const qreal h = area.height();
    QPainterPath handset;
    handset.moveTo(area.left() + w * 0.12, area.top() + h * 0.42);
    handset.cubicTo(area.left() + w * 0.12, area.top() + h * 0.12, area.left() + w * 0.88, area.top() + h * 0.12,
                    area.left() + w * 0.88, area.top() + h * 0.42);
    painter.setPen(QPen(Qt::white, std::max(1.5, h * 0.14), Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(handset);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(area.left() + w * 0.28, area.top() + h * 0.5, w * 0.44, h * 0.34), w * 0.06,
                            h * 0.06);
    return pixmap;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int side : {16, 32, 48, 64})
        icon.addPixmap(ProductBitmap(QSize(side, side)));
    return icon;
}

} // namespace telyx::ui
