#include "ui/save_file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace telyx::ui {

QString AskSaveFileName(QWidget* owner, const QString& title, const QString& suggested, const QString& nameFilter)
{
    QFileDialog dialog(owner, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Replacing an existing file is confirmed (the dialog's own question).
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!nameFilter.isEmpty())
        dialog.setNameFilter(nameFilter);
    if (!suggested.isEmpty()) {
        const QFileInfo info(suggested);
        if (info.isAbsolute())
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace telyx::ui
