// The program's save-as file dialog (export file, PDF file): Qt's own dialog rather than the
// desktop's, so that it behaves the same everywhere and tests can drive it. Its name field
// starts with the suggested name, in that name's folder, and it asks before it replaces a file.
#pragma once

#include <QString>

class QWidget;

namespace telyx::ui {

// The chosen full file name, or an empty text when the user cancelled.
QString AskSaveFileName(QWidget* owner, const QString& title, const QString& suggested, const QString& nameFilter = {});

} // namespace telyx::ui
