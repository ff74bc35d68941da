// The main window (template 1000): five push buttons, Outbound, Incoming, Report, Settings and
// Exit, a system-menu item for the product information box, and the program's start and exit.
//
// Start, in this order: both window positions cleared; the task-list entry added (the
// window's icon text, which task bars show); the system menu extended; the profile read; the
// macro list read (AppHooks::loadMacros); the window moved to the saved position when one was
// saved. Exit (the Exit button, Esc, or closing the window), in this order: the window's
// position stored; the macro list saved (AppHooks::saveMacros); the profile written; the
// task-list entry removed; the dialog ended with 1.
//
// The buttons' windows are connected with setCommandHandler (see WireMainCommands); a button
// without a handler does nothing.
#pragma once

#include "ui/app_hooks.h"
#include "ui/template_dialog.h"

#include <QHash>
#include <functional>

namespace telyx::ui {

class MainDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1000;
    static constexpr int kIdIncoming = 1001;
    static constexpr int kIdOutbound = 1002;
    static constexpr int kIdReport = 1003;
    static constexpr int kIdSettings = 1004;
    static constexpr int kIdProductInfo = 1005;
    static constexpr int kIdExit = 2;

    static constexpr const char* kTaskListTitle = "Tamrix Phone Logging";

    explicit MainDialog(AppContext context);

    using CommandHandler = std::function<void(MainDialog& dialog)>;
    void setCommandHandler(int id, CommandHandler handler);

    Settings& settings() { return context_.settings; }
    const AppContext& context() const { return context_; }

    // The exit steps; runs once (also when the desktop session ends).
    void saveApplication();

protected:
    void onCommand(int id) override;
    void onClose() override;

private:
    void start();

    AppContext context_;
    QHash<int, CommandHandler> handlers_;
    bool saved_ = false;
};

} // namespace telyx::ui
