// The Edit Call Time dialog (template 8300): the user corrects the date, start time and
// duration of a call. It works on an ActiveCall and changes only dtStart and dtEnd.
#pragma once

#include "core/activecall.h"
#include "ui/template_dialog.h"

namespace telyx::ui {

class EditCallTimeDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kIdDate = 8301;
    static constexpr int kIdTime = 8302;
    static constexpr int kIdDuration = 8303;

    EditCallTimeDialog(ActiveCall& call, QWidget* owner);

protected:
    void onCommand(int id) override;

private:
    void acceptIfValid();

    ActiveCall& call_;
};

// Runs the dialog modally: 1 when dtStart and dtEnd were changed, 0 when nothing changed.
int RunEditCallTime(QWidget* owner, ActiveCall& call);

} // namespace telyx::ui
