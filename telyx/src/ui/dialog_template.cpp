#include "ui/dialog_template.h"

#include <QFontMetrics>
#include <kxwinutl/qt/container_widget.h>

#include <QString>
#include <cmath>

namespace telyx::ui {

namespace {

// The average width of the letters, as dialog units define it (the mean over a-z and A-Z),
// with its fraction: rounding it to whole pixels would make every dialog up to 7% narrower
// than its texts need.
double averageLetterWidth(const QFontMetrics& metrics)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return metrics.horizontalAdvance(letters) / 52.0;
}

// A pixel of frame line above and below the text: the character cell of one line in an entry
// field, so that a field one cell high shows its text whole.
constexpr int kCellFrameLines = 2;

ContainerFactory& containerFactory()
{
    static ContainerFactory factory;
    return factory;
}

} // namespace

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    charWidth_ = std::max(1.0, averageLetterWidth(metrics));
    charHeight_ = std::max(1, metrics.height() + kCellFrameLines);
}

DialogUnits::DialogUnits(double charWidth, double charHeight)
    : charWidth_(std::max(1.0, charWidth)), charHeight_(std::max(1.0, charHeight))
{ }

int DialogUnits::toPixelsX(int units) const { return static_cast<int>(std::lround(units * charWidth_ / 4.0)); }

int DialogUnits::toPixelsY(int units) const { return static_cast<int>(std::lround(units * charHeight_ / 8.0)); }

QSize DialogUnits::toPixels(int cx, int cy) const { return {toPixelsX(cx), toPixelsY(cy)}; }

QRect DialogUnits::toPixelRect(int x, int y, int cx, int cy, int dialogCy) const
{
    const int left = toPixelsX(x);
    const int right = toPixelsX(x + cx);
    const int areaHeight = toPixelsY(dialogCy);
    const int top = areaHeight - toPixelsY(y + cy);
    const int bottom = areaHeight - toPixelsY(y);
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

QRect DialogUnits::controlRect(const ControlTemplate& control, int dialogCy) const
{
    if (control.kind == ControlKind::EntryField)
        return toPixelRect(control.x - kEntryMarginX, control.y - kEntryMarginY, control.cx + 2 * kEntryMarginX,
                           control.cy + 2 * kEntryMarginY, dialogCy);
    return toPixelRect(control.x, control.y, control.cx, control.cy, dialogCy);
}

QString mnemonicText(const char* templateText)
{
    const QString text = QString::fromUtf8(templateText ? templateText : "");
    QString out;
    out.reserve(text.size() + 1);
    for (const QChar c : text) {
        if (c == u'~')
            out += u'&';
        else if (c == u'&')
            out += QStringLiteral("&&");
        else
            out += c;
    }
    return out;
}

void setContainerFactory(ContainerFactory factory) { containerFactory() = std::move(factory); }

QWidget* createContainerControl(QWidget* parent)
{
    if (containerFactory())
        return containerFactory()(parent);
    return new kxwinutl::ContainerWidget(parent);
}

} // namespace telyx::ui
