// Conditional cascades: a submenu item whose default choice runs when the item itself is
// chosen, while the submenu still offers the others.
#include "kxwinutl/dialog.h"

#include <QAction>
#include <QMenu>
#include <QVariant>

namespace {

QAction* actionWithId(QMenu* menu, uint16_t id)
{
    for (QAction* a : menu->actions())
        if (a->property("kxWindowId").toUInt() == id)
            return a;
    return nullptr;
}

} // namespace

extern "C" {

KXWINUTL_API uint32_t UtilSetCascade(HWND hwndMenu, uint16_t idItem, uint16_t idDefault)
{
    auto* menu = qobject_cast<QMenu*>(static_cast<QWidget*>(hwndMenu));
    if (!menu)
        return 0;
    QAction* item = actionWithId(menu, idItem);
    QMenu* sub = item ? item->menu() : nullptr;
    if (!sub)
        return 0;
    QAction* dflt = actionWithId(sub, idDefault);
    if (!dflt)
        return 0;
    sub->setDefaultAction(dflt);
    dflt->setCheckable(true);
    dflt->setChecked(true);
    sub->setProperty("kxConditionalCascade", true);
    return 1;
}
}
