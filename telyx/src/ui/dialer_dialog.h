// The dialer (template 4000): the user types a number, keypad letters or a name, or picks a
// macro, and dials it. Opened by the main window's Outbound button, which opens the call entry
// window for the number dialled.
//
// "~Dial..." is enabled and the default button while the field holds text; with the field
// empty it is disabled and "~Macros..." is the default button.
#pragma once

#include "ui/template_dialog.h"

namespace telyx::ui {

class DialerDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 4000;
    static constexpr int kIdNumber = 4001;
    static constexpr int kIdDial = kIdOk;
    static constexpr int kIdMacros = 4002;
    // Longest text the field takes.
    static constexpr int kNumberMax = 32;

    // numberBuffer receives the number dialled once a dialling sequence has run to its end;
    // it is emptied at opening and stays empty otherwise.
    DialerDialog(QString& numberBuffer, QWidget* owner);

protected:
    void onCommand(int id) override;

private:
    void updateDefaultButton();
    void dial();
    void pickMacro();

    QString& numberBuffer_;
};

// Runs the dialer modally: 1 after Dial (whatever became of the dialling), 0 after Cancel or
// closing. numberBuffer then holds the number dialled, or nothing.
int RunDialer(QWidget* owner, QString& numberBuffer);

} // namespace telyx::ui
