#include "ui/message_box_title.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace telyx::ui {

int TitleRoomWidth(const QString& title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // Window managers draw the title bar in their own font, often bold, with an icon on one
    // side and up to three buttons on the other, each about two text lines wide.
    const int decorations = 8 * metrics.height();
    return metrics.horizontalAdvance(title) + decorations;
}

void WidenForTitle(QMessageBox& box)
{
    // A message box fixes its own size from its layout when shown; a spacer across the whole
    // layout is the one way to raise its minimum width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(TitleRoomWidth(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace telyx::ui
