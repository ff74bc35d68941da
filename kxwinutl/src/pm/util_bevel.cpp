// A bevelled frame: two filled bands around a rectangle, the left and top one in the first
// colour and the bottom and right one in the second, each a closed six-point outline.
#include "kxwinutl/dialog.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>

namespace {

QColor rgb(uint32_t c) { return QColor((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff); }

} // namespace

extern "C" {

KXWINUTL_API uint32_t UtilDrawBevelFrame(void* hps, const RECTL* prcl, int32_t cx, int32_t cy, uint32_t clrTopLeft,
                                         uint32_t clrBottomRight)
{
    auto* painter = static_cast<QPainter*>(hps);
    if (!painter || !prcl || !painter->device())
        return 0;
    const int h = painter->device()->height();
    // Points are given from the bottom-left; the painter counts from the top-left.
    auto pt = [h](int32_t x, int32_t y) { return QPoint(x, h - 1 - y); };
    const RECTL& r = *prcl;
    const QPoint start = pt(r.xLeft - cx, r.yBottom - cy);
    const QPolygon topLeft({start, pt(r.xLeft - cx, r.yTop + cy), pt(r.xRight + cx, r.yTop + cy), pt(r.xRight, r.yTop),
                            pt(r.xLeft, r.yTop), pt(r.xLeft, r.yBottom), start});
    const QPolygon bottomRight({start, pt(r.xRight + cx, r.yBottom - cy), pt(r.xRight + cx, r.yTop + cy),
                                pt(r.xRight, r.yTop), pt(r.xRight, r.yBottom), pt(r.xLeft, r.yBottom), start});
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(rgb(clrTopLeft));
    painter->drawPolygon(topLeft, Qt::OddEvenFill);
    painter->setBrush(rgb(clrBottomRight));
    painter->drawPolygon(bottomRight, Qt::OddEvenFill);
    painter->restore();
    return 1;
}
}
