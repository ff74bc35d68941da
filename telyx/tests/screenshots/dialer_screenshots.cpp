// Pictures of the dialer, macro list, Add Macro and settings windows, for a person to compare
// with their templates. Run under a display (xvfb-run); writes PNG files into the folder given.
#include "core/dial_sequence.h"
#include "core/namebook.h"
#include "core/profile.h"
#include "ui/add_macro_dialog.h"
#include "ui/dialer_dialog.h"
#include "ui/macro_list_dialog.h"
#include "ui/settings_dialog.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <cstdio>

using namespace telyx;
using namespace telyx::ui;

namespace {

bool save(QWidget& dialog, const QString& folder, const char* name)
{
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return false;
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(QString::fromUtf8(name));
    const bool ok = dialog.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    dialog.hide();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    programMacroList().entries = {
        {QStringLiteral("office"), QStringLiteral("555-1234")},
        {QStringLiteral("Bank"), QStringLiteral("555-2000")},
        {QStringLiteral("aunt"), QStringLiteral("555-3000")},
        {QStringLiteral("Flowers"), QStringLiteral("1-800-FLOWERS")},
    };

    bool ok = true;
    QString number;
    DialerDialog dialer(number, nullptr);
    dialer.controlAs<QLineEdit>(DialerDialog::kIdNumber)->setText(QStringLiteral("1-800-FLOWERS"));
    ok &= save(dialer, folder, "dialer.png");

    DialerDialog emptyDialer(number, nullptr);
    ok &= save(emptyDialer, folder, "dialer_empty.png");

    MacroListDialog macros(programMacroList(), nullptr, nullptr);
    ok &= save(macros, folder, "macro_list.png");

    AddMacroDialog add(nullptr);
    add.controlAs<QLineEdit>(AddMacroDialog::kIdName)->setText(QStringLiteral("Dentist"));
    add.controlAs<QLineEdit>(AddMacroDialog::kIdNumber)->setText(QStringLiteral("555-4000"));
    ok &= save(add, folder, "add_macro.png");

    Settings settings;
    SettingsDialog settingsDialog(settings, nullptr);
    ok &= save(settingsDialog, folder, "settings.png");
    return ok ? 0 : 1;
}
