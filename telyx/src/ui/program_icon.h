// The program's pictures, drawn at run time: the window icon and the product bitmap shown in
// the product information box.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace telyx::ui {

QPixmap ProductBitmap(const QSize& size);
QIcon ProgramIcon();

} // namespace telyx::ui
