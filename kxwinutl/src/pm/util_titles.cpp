// Window titles and task-list entries. On this desktop a window's task-list entry is its
// window title, so both are set together.
#include "kxwinutl/dialog.h"

#include <QWidget>
#include <cstdlib>

namespace {

constexpr int kTaskTitleMax = 60;

QWidget* widget(HWND hwnd) { return static_cast<QWidget*>(hwnd); }

QString cut(const char* text) { return QString::fromUtf8(text).left(kTaskTitleMax); }

} // namespace

extern "C" {

KXWINUTL_API char* UtilLoadString(uint16_t, void*, HMODULE_KX)
{
    // No string resources exist in this build: the load fails, as it does for a missing id.
    return nullptr;
}

KXWINUTL_API uint32_t UtilSetWindowTitle(HWND hwnd, const char* pszTitle)
{
    if (!hwnd || !pszTitle)
        return 0;
    widget(hwnd)->setWindowTitle(cut(pszTitle));
    return 1;
}

KXWINUTL_API uint32_t UtilSetDlgTaskTitle(HWND hwnd, const char* pszText1, const char* pszText2)
{
    if (!hwnd)
        return 0;
    QString title;
    if (pszText1 && pszText2)
        title =
            QStringLiteral("%1 - %2").arg(QString::fromUtf8(pszText1), QString::fromUtf8(pszText2)).left(kTaskTitleMax);
    else if (pszText1 || pszText2)
        title = cut(pszText1 ? pszText1 : pszText2);
    widget(hwnd)->setWindowTitle(title);
    return 1;
}

KXWINUTL_API uint32_t UtilRemoveDlgTask(HWND hwnd)
{
    // The task-list entry goes with the window itself.
    return hwnd ? 1 : 0;
}

KXWINUTL_API uint32_t UtilRestoreWinIfIconic(HWND hwnd)
{
    if (!hwnd)
        return 0;
    QWidget* w = widget(hwnd);
    if (w->isMinimized() || w->isHidden()) {
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
        w->raise();
    }
    return 1;
}
}
