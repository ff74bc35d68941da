// Window positions as the profile keeps them (core/window_pos.h): the frame's bottom-left
// corner and size in pixels, measured from the bottom-left of the desktop.
#pragma once

#include "core/window_pos.h"

class QWidget;

namespace telyx::ui {

// The window's current place and size (its frame, decorations included).
Swp QueryWindowPos(const QWidget* window);

// Moves the window so that its frame's bottom-left corner is at x, y of the record (cy tells
// where the top goes). A record whose rectangle lies entirely off the desktop is not used, so
// a window saved on a screen that has gone comes up where it would without a saved place.
// Returns whether the window was moved.
bool MoveWindowTo(QWidget* window, const Swp& pos);

// Moves and sizes the window to the record's rectangle, under the same rule.
bool SetWindowRect(QWidget* window, const Swp& pos);

// Places a window that has no saved place beside its owner: to the owner's right when it fits
// on the screen there, else to its left, else over it; bottom edges level, the whole window
// on the screen.
void PlaceBesideOwner(QWidget* window, const QWidget* owner);

} // namespace telyx::ui
