#include "kxwinutl/qt/window_id.h"

#include <QQueue>
#include <QVariant>
#include <QWidget>

namespace kxwinutl {

void setWindowId(QWidget* widget, uint16_t id)
{
    if (widget)
        widget->setProperty(kWindowIdProperty, QVariant::fromValue<uint>(id));
}

uint16_t windowId(const QWidget* widget)
{
    if (!widget)
        return 0;
    const QVariant v = widget->property(kWindowIdProperty);
    return v.isValid() ? static_cast<uint16_t>(v.toUInt()) : 0;
}

QWidget* windowFromId(const QWidget* parent, uint16_t id)
{
    if (!parent)
        return nullptr;
    QQueue<const QWidget*> pending;
    pending.enqueue(parent);
    while (!pending.isEmpty()) {
        const QWidget* w = pending.dequeue();
        for (QObject* child : w->children()) {
            auto* cw = qobject_cast<QWidget*>(child);
            if (!cw)
                continue;
            if (windowId(cw) == id)
                return cw;
            pending.enqueue(cw);
        }
    }
    return nullptr;
}

} // namespace kxwinutl
