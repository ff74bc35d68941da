#include "ui/shell.h"

#include "core/profile.h"
#include "ui/app_hooks.h"
#include "ui/main_dialog.h"
#include "ui/program_icon.h"

#include <QApplication>
#include <QSessionManager>

namespace telyx::ui {

int RunTelyx(int argc, char** argv)
{
    // No exception handler is installed: memory is committed by the system on first touch,
    // and every other fault takes its usual course.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("telyx"));
    QApplication::setWindowIcon(ProgramIcon());

    MainDialog dialog(AppContext{DefaultProfilePath(), settings(), ProgramHooks()});
    WireMainCommands(dialog);
    // When the desktop session ends, the program saves its state as it does at exit.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &dialog,
                     [&dialog](QSessionManager&) { dialog.saveApplication(); });
    dialog.exec();
    return 0;
}

} // namespace telyx::ui
