#include "ui/window_position.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace telyx::ui {

namespace {

QRect desktopRect()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect(0, 0, 800, 600);
}

// The frame rectangle of a record in Qt's desktop coordinates (origin top-left, y down).
QRect frameRectOf(const Swp& pos)
{
    const QRect desktop = desktopRect();
    const int top = desktop.bottom() + 1 - pos.y - pos.cy;
    return QRect(pos.x, top, pos.cx, pos.cy);
}

bool isOnDesktop(const Swp& pos) { return frameRectOf(pos).intersects(desktopRect()); }

} // namespace

Swp QueryWindowPos(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect desktop = desktopRect();
    Swp pos;
    pos.x = frame.x();
    pos.y = desktop.bottom() + 1 - (frame.y() + frame.height());
    pos.cx = frame.width();
    pos.cy = frame.height();
    return pos;
}

bool MoveWindowTo(QWidget* window, const Swp& pos)
{
    if (!isOnDesktop(pos))
        return false;
    window->move(frameRectOf(pos).topLeft());
    return true;
}

bool SetWindowRect(QWidget* window, const Swp& pos)
{
    if (pos.cx <= 0 || pos.cy <= 0 || !isOnDesktop(pos))
        return false;
    const QRect frame = frameRectOf(pos);
    // The record holds the frame; the window's own size leaves out its decorations.
    const QSize decorations = window->frameGeometry().size() - window->geometry().size();
    window->move(frame.topLeft());
    window->resize(frame.size() - decorations);
    return true;
}

void PlaceBesideOwner(QWidget* window, const QWidget* owner)
{
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QSize size = window->frameGeometry().size();
    const QRect base = owner ? owner->window()->frameGeometry() : available;
    // A small gap keeps the two frames apart.
    const int gap = 4;
    int left = base.right() + 1 + gap;
    if (left + size.width() > available.right() + 1) {
        left = base.left() - gap - size.width();
        if (left < available.left())
            left = base.left();
    }
    int top = base.bottom() + 1 - size.height();
    left = std::clamp(left, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    top = std::clamp(top, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    window->move(left, top);
}

} // namespace telyx::ui
