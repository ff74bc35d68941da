#include "ui/main_dialog.h"

#include "ui/callentry_alerts.h"
#include "ui/dialog_templates.h"
#include "ui/product_info_dialog.h"
#include "ui/window_position.h"

namespace telyx::ui {

namespace {

// The buttons are 46 units wide (and the window 50): "Outbound..." and "Incoming..." need that
// much with the margins of today's push buttons.
constexpr ControlTemplate kControls[] = {
    {MainDialog::kIdOutbound, ControlKind::PushButton, "~Outbound...", 2, 64, 46, 14},
    {MainDialog::kIdIncoming, ControlKind::PushButton, "~Incoming...", 2, 48, 46, 14},
    {MainDialog::kIdReport, ControlKind::PushButton, "~Report...", 2, 32, 46, 14},
    {MainDialog::kIdSettings, ControlKind::PushButton, "~Settings...", 2, 16, 46, 14},
    {MainDialog::kIdExit, ControlKind::PushButton, "E~xit", 2, 0, 46, 14},
};

constexpr DialogTemplate kTemplate{MainDialog::kTemplateId, "KRDX", FrameBorder::Dialog, 11, 5, 50, 80, kControls};

} // namespace

const DialogTemplate& MainTemplate() { return kTemplate; }

MainDialog::MainDialog(AppContext context) : TemplateDialog(kTemplate, nullptr), context_(std::move(context))
{
    handlers_.insert(kIdProductInfo, [](MainDialog& dialog) { ProductInfoDialog(&dialog).exec(); });
    start();
}

void MainDialog::start()
{
    Settings& settings = context_.settings;
    settings.WinPos = Swp{};
    settings.RptPos = Swp{};

    setWindowIconText(QString::fromLatin1(kTaskListTitle));

    appendSystemMenuSeparator();
    appendSystemMenuItem(kIdProductInfo, "~Product information");

    QString damagedProfile;
    LoadProfile(context_.profilePath, settings, &damagedProfile);
    if (!damagedProfile.isEmpty())
        callAlerts().message(this, QString::fromLatin1(kTemplate.title),
                             QStringLiteral("The settings file %1 could not be read. It was moved to %2, and the "
                                            "default settings are used and will be saved at exit.")
                                 .arg(context_.profilePath, damagedProfile),
                             AlertIcon::Exclamation);
    if (context_.hooks.loadMacros)
        context_.hooks.loadMacros(settings);
    if (settings.WinPos.cx != 0)
        MoveWindowTo(this, settings.WinPos);
}

void MainDialog::setCommandHandler(int id, CommandHandler handler) { handlers_.insert(id, std::move(handler)); }

void MainDialog::onCommand(int id)
{
    if (id == kIdExit) {
        // Exit closes the window as its close box does, once the button's click is over.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    const auto handler = handlers_.constFind(id);
    if (handler != handlers_.constEnd() && *handler)
        (*handler)(*this);
}

void MainDialog::onClose() { saveApplication(); }

void MainDialog::saveApplication()
{
    if (saved_)
        return;
    saved_ = true;
    Settings& settings = context_.settings;
    settings.WinPos = QueryWindowPos(this);
    if (context_.hooks.saveMacros)
        context_.hooks.saveMacros(settings);
    SaveProfile(context_.profilePath, settings);
    setWindowIconText(QString());
    done(kAccepted);
}

} // namespace telyx::ui
