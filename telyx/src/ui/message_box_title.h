// Message boxes wide enough for their title. A box sizes itself to its text, and a short text
// (a file name under "Can't open log file!") gives a box whose frame cuts its own title.
#pragma once

#include <QString>

class QMessageBox;

namespace telyx::ui {

// The width a window needs for its frame to show the title whole: the title in the bold
// application font, and room for the frame's icon and buttons.
int TitleRoomWidth(const QString& title);

// Makes the box at least TitleRoomWidth(its title) wide; call before it is shown.
void WidenForTitle(QMessageBox& box);

} // namespace telyx::ui
