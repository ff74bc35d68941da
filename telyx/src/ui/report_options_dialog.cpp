#include "ui/report_options_dialog.h"

#include "core/clock.h"
#include "core/country.h"
#include "ui/callentry_alerts.h"
#include "ui/dialog_templates.h"

#include <QLineEdit>
#include <QRadioButton>

namespace telyx::ui {

namespace {

// "Today" and "Range" are a unit narrower than they were first drawn, so that they do not
// overlap each other or the From field; the search labels are 3 units wider for
// "Search Number:".
constexpr ControlTemplate kControls[] = {
    {TemplateDialog::kIdOk, ControlKind::PushButton, "~Ok", 6, 4, 40, 14, style::kDefault},
    {TemplateDialog::kIdCancel, ControlKind::PushButton, "Cancel", 49, 4, 40, 14},
    {kNoId, ControlKind::GroupBox, "Merge", 6, 89, 114, 53},
    {kMergeBoth, ControlKind::RadioButton, "Outbound and Incoming", 13, 121, 99, 10, style::kGroup},
    {kMergeOutbound, ControlKind::RadioButton, "Outbound only", 13, 109, 99, 10},
    {kMergeInbound, ControlKind::RadioButton, "Incoming only", 13, 97, 99, 10},
    {kNoId, ControlKind::GroupBox, "Sort", 122, 89, 114, 53},
    {kSortDateTime, ControlKind::RadioButton, "Date and Time", 129, 121, 99, 10, style::kGroup},
    {kSortName, ControlKind::RadioButton, "Name, Date/Time", 129, 109, 99, 10},
    {kSortNumber, ControlKind::RadioButton, "Number, Name, Date/Time", 129, 97, 99, 10},
    {kNoId, ControlKind::GroupBox, "Filter", 6, 24, 230, 63},
    {kDatesAll, ControlKind::RadioButton, "All dates", 13, 68, 39, 10, style::kGroup},
    {kDatesToday, ControlKind::RadioButton, "Today", 56, 68, 38, 10},
    {kDatesRange, ControlKind::RadioButton, "Range", 95, 68, 34, 10},
    {ReportOptionsDialog::kIdFrom, ControlKind::EntryField, "", 130, 69, 33, 8},
    {kNoId, ControlKind::StaticText, "Thru", 164, 69, 18, 8, style::kCentered},
    {ReportOptionsDialog::kIdThru, ControlKind::EntryField, "", 184, 69, 34, 8},
    {kCallsAll, ControlKind::RadioButton, "All calls", 13, 58, 53, 10, style::kGroup},
    {kCallsCallback, ControlKind::RadioButton, "Callback only", 72, 58, 63, 10},
    {kCallsCompleted, ControlKind::RadioButton, "Completed only", 145, 58, 63, 10},
    {kNoId, ControlKind::StaticText, "Search Name:", 13, 48, 55, 8, style::kRightAligned},
    {ReportOptionsDialog::kIdSearchName, ControlKind::EntryField, "", 72, 49, 146, 6},
    {kNoId, ControlKind::StaticText, "Search Number:", 13, 38, 55, 8, style::kRightAligned},
    {ReportOptionsDialog::kIdSearchNumber, ControlKind::EntryField, "", 72, 38, 146, 6},
    {kNoId, ControlKind::StaticText, "Search Note:", 13, 28, 55, 8, style::kRightAligned},
    {ReportOptionsDialog::kIdSearchNote, ControlKind::EntryField, "", 72, 28, 146, 6},
};
constexpr DialogTemplate kTemplate{8100, "Log Report Options", FrameBorder::Dialog, 12, 6, 243, 149, kControls};

constexpr int kSearchTextMax = 31;

QString filterDateText(const CDATE& d) { return FormatFilterDate(d.day, d.month, d.year); }

} // namespace

const DialogTemplate& ReportOptionsTemplate() { return kTemplate; }

ReportOptionsDialog::ReportOptionsDialog(ReportOptions& options, QWidget* owner)
    : TemplateDialog(kTemplate, owner), options_(options)
{
    for (uint32_t id : {options.idMerge, options.idSort, options.idDateFilter, options.idCallFilter})
        checkRadio(int(id));
    setControlText(kIdFrom, filterDateText(options.dateFrom));
    setControlText(kIdThru, filterDateText(options.dateThru));
    for (int id : {kIdSearchName, kIdSearchNumber, kIdSearchNote})
        controlAs<QLineEdit>(id)->setMaxLength(kSearchTextMax);
    setControlText(kIdSearchName, QString::fromUtf8(options.szSearchName));
    setControlText(kIdSearchNumber, QString::fromUtf8(options.szSearchNumber));
    setControlText(kIdSearchNote, QString::fromUtf8(options.szSearchNote));
    enableDateFields();
    // The date fields follow the date filter: they take text only while "Range" is checked.
    for (int id : {int(kDatesAll), int(kDatesToday), int(kDatesRange)})
        connect(controlAs<QRadioButton>(id), &QRadioButton::toggled, this, [this] { enableDateFields(); });
}

void ReportOptionsDialog::enableDateFields()
{
    const bool range = checkedRadio(kDatesAll) == kDatesRange;
    control(kIdFrom)->setEnabled(range);
    control(kIdThru)->setEnabled(range);
}

void ReportOptionsDialog::onCommand(int id)
{
    if (id == kIdOk) {
        if (storeIfValid())
            done(kAccepted);
        return;
    }
    TemplateDialog::onCommand(id);
}

bool ReportOptionsDialog::storeIfValid()
{
    const DATETIME today = clock().now();
    const CountrySettings& country = QueryCountrySettings();
    const std::optional<CDATE> from = ParseFilterDate(controlText(kIdFrom), DateField::From, today, country);
    const std::optional<CDATE> thru = ParseFilterDate(controlText(kIdThru), DateField::Thru, today, country);
    if (checkedRadio(kDatesAll) == kDatesRange) {
        bool valid = true;
        if (!from) {
            callAlerts().message(this, QStringLiteral("Date Entry Error!"),
                                 QStringLiteral("The Filter FROM date is invalid, try again."), AlertIcon::Hand);
            control(kIdFrom)->setFocus();
            valid = false;
        }
        if (!thru) {
            callAlerts().message(this, QStringLiteral("Date Entry Error!"),
                                 QStringLiteral("The Filter THRU date is invalid, try again."), AlertIcon::Hand);
            control(kIdThru)->setFocus();
            valid = false;
        }
        if (!valid)
            return false;
    }
    options_.idDateFilter = uint32_t(checkedRadio(kDatesAll));
    options_.idCallFilter = uint32_t(checkedRadio(kCallsAll));
    options_.idMerge = uint32_t(checkedRadio(kMergeBoth));
    options_.idSort = uint32_t(checkedRadio(kSortDateTime));
    if (from)
        options_.dateFrom = *from;
    if (thru)
        options_.dateThru = *thru;
    SetSearchText(options_.szSearchName, controlText(kIdSearchName));
    SetSearchText(options_.szSearchNumber, controlText(kIdSearchNumber));
    SetSearchText(options_.szSearchNote, controlText(kIdSearchNote));
    return true;
}

int RunReportOptions(QWidget* owner)
{
    ReportOptions options = CurrentReportOptions();
    ReportOptionsDialog dialog(options, owner);
    if (dialog.exec() != TemplateDialog::kAccepted)
        return 0;
    SetCurrentReportOptions(options);
    return 1;
}

} // namespace telyx::ui
