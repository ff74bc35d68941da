// Template 8300 and its procedure: fill the fields from the call, check the three texts on OK.
#include "ui/edittime_dialog.h"

#include "core/country.h"
#include "core/edittime.h"
#include "ui/callentry_alerts.h"
#include "ui/dialog_templates.h"

#include <QLineEdit>

namespace telyx::ui {

namespace {

constexpr ControlTemplate kControls[] = {
    {kNoId, ControlKind::StaticText, "Date:", 4, 44, 43, 8, style::kRightAligned},
    {kNoId, ControlKind::StaticText, "Time:", 4, 34, 43, 8, style::kRightAligned},
    {kNoId, ControlKind::StaticText, "Duration:", 4, 24, 43, 8, style::kRightAligned},
    {EditCallTimeDialog::kIdDate, ControlKind::EntryField, "", 55, 45, 114, 6},
    {EditCallTimeDialog::kIdTime, ControlKind::EntryField, "", 55, 35, 114, 6},
    {EditCallTimeDialog::kIdDuration, ControlKind::EntryField, "", 55, 25, 114, 6},
    {TemplateDialog::kIdOk, ControlKind::PushButton, "OK", 6, 4, 40, 14, style::kDefault},
    {TemplateDialog::kIdCancel, ControlKind::PushButton, "Cancel", 49, 4, 40, 14},
};

constexpr DialogTemplate kTemplate{8300, "Edit Call Time", FrameBorder::Dialog, 24, 26, 178, 57, kControls};

const char* const kErrorTitle = "Time/Date Error";

const char* refusalText(CallTimeField field)
{
    switch (field) {
    case CallTimeField::Date: return "The date you entered was not recognized.";
    case CallTimeField::Time: return "The time you entered was not recognized.";
    case CallTimeField::Duration: return "The duration you entered was not recognized.";
    case CallTimeField::None: break;
    }
    return "";
}

CallTimeFormat countryCallTimeFormat()
{
    const CountrySettings& country = QueryCountrySettings();
    return CallTimeFormat{dateOrderFromFormat(country.fsDateFmt), country.fsTimeFmt != 0};
}

} // namespace

const DialogTemplate& EditCallTimeTemplate() { return kTemplate; }

EditCallTimeDialog::EditCallTimeDialog(ActiveCall& call, QWidget* owner) : TemplateDialog(kTemplate, owner), call_(call)
{
    controlAs<QLineEdit>(kIdDate)->setMaxLength(kDateTextMax);
    setControlText(kIdDate, FormatDate(call_.dtStart));
    setControlText(kIdTime, FormatTime(call_.dtStart));
    setControlText(kIdDuration, FormatDuration(call_.dtStart, call_.dtEnd));
    control(kIdDate)->setFocus();
}

void EditCallTimeDialog::onCommand(int id)
{
    if (id == kIdOk)
        acceptIfValid();
    else if (id == kIdCancel)
        done(kCancelled);
}

void EditCallTimeDialog::acceptIfValid()
{
    const CallTimeField refused = EditCallTime(call_.dtStart, call_.dtEnd, controlText(kIdDate), controlText(kIdTime),
                                               controlText(kIdDuration), countryCallTimeFormat());
    if (refused == CallTimeField::None) {
        done(kAccepted);
        return;
    }
    callAlerts().message(this, QString::fromUtf8(kErrorTitle), QString::fromUtf8(refusalText(refused)),
                         AlertIcon::Hand);
}

int RunEditCallTime(QWidget* owner, ActiveCall& call)
{
    EditCallTimeDialog dialog(call, owner);
    return dialog.exec();
}

} // namespace telyx::ui
