// The Add Macro dialog (template 6000): a name and a number for a new macro. OK is enabled
// exactly while both fields hold text.
#pragma once

#include "ui/template_dialog.h"

namespace telyx::ui {

class AddMacroDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 6000;
    static constexpr int kIdName = 6001;
    static constexpr int kIdNumber = 6002;
    // Longest name and number the dialog hands back.
    static constexpr int kTextMax = 31;

    explicit AddMacroDialog(QWidget* owner);

    QString name() const;
    QString number() const;

protected:
    void onCommand(int id) override;

private:
    void updateOk();
};

// Runs the dialog modally: 1 after OK (name and number hold the texts entered), 0 after Cancel
// or closing (name and number untouched).
int RunAddMacro(QWidget* owner, QString& name, QString& number);

} // namespace telyx::ui
