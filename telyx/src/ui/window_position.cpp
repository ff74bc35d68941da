#include "ui/window_position.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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

bool isOnDesktop(const Swp& pos)
{
    return frameRectOf(pos).intersects(desktopRect());
}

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

} // namespace telyx::ui
