// Window ids for Qt widgets: the stand-in for a control's id inside its dialog, so helpers can
// find a control from its parent and id as dialog code expects.
#ifndef KXWINUTL_QT_WINDOW_ID_H
#define KXWINUTL_QT_WINDOW_ID_H

#include "kxwinutl/export.h"

#include <cstdint>

class QWidget;

namespace kxwinutl {

// The dynamic property that holds a widget's id.
inline constexpr const char* kWindowIdProperty = "kxWindowId";

KXWINUTL_API void setWindowId(QWidget* widget, uint16_t id);
// The id given with setWindowId, or 0.
KXWINUTL_API uint16_t windowId(const QWidget* widget);
// The descendant of parent with the id (breadth first, so a direct child wins), or null.
KXWINUTL_API QWidget* windowFromId(const QWidget* parent, uint16_t id);

} // namespace kxwinutl

#endif
