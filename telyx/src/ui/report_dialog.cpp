#include "ui/report_dialog.h"

#include "core/clock.h"
#include "core/country.h"
#include "core/export.h"
#include "core/profile.h"
#include "core/report_calls.h"
#include "core/sort_ranks.h"
#include "ui/callentry_alerts.h"
#include "ui/callentry_dialog.h"
#include "ui/container_control.h"
#include "ui/dialer.h"
#include "ui/dialog_templates.h"
#include "ui/edittime_dialog.h"
#include "ui/print_report_dialog.h"
#include "ui/report_options_dialog.h"
#include "ui/save_file_dialog.h"
#include "ui/window_position.h"

#include <kxwinutl/container.h>
#include <kxwinutl/dialog.h>
#include <kxwinutl/qt/window_id.h>

#include <QFileDialog>
#include <QHeaderView>
#include <QStringList>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QResizeEvent>
#include <QShowEvent>
#include <cstddef>
#include <cstring>

namespace telyx::ui {

namespace {

constexpr ControlTemplate kControls[] = {
    {TemplateDialog::kIdOk, ControlKind::PushButton, "~OK", 6, 4, 40, 14, style::kDefault},
    {ReportDialog::kIdOptions, ControlKind::PushButton, "Op~tions...", 49, 4, 40, 14},
    {ReportDialog::kIdExport, ControlKind::PushButton, "~Export...", 92, 4, 40, 14},
    {ReportDialog::kIdPrint, ControlKind::PushButton, "~Print...", 135, 4, 40, 14},
    {ReportDialog::kIdContainer, ControlKind::Container, "", 0, 23, 195, 74},
};
constexpr DialogTemplate kTemplate{8000, "Log File Report", FrameBorder::Sizing, 12, 6, 195, 97, kControls};

// Height in dialog units of the button strip below the container.
constexpr int kContainerBottom = 23;
// The buttons' distance from the bottom edge and their height, in dialog units.
constexpr int kButtonBottom = 4;
constexpr int kButtonHeight = 14;

constexpr int kNameNumberLimit = 31;
constexpr int kNoteLimit = 4031;

CallRecord& callOf(PMINIRECORDCORE r) { return reinterpret_cast<ReportRecord*>(r)->call; }

constexpr uint32_t fieldOffset(size_t offsetInCall) { return uint32_t(offsetof(ReportRecord, call) + offsetInCall); }

// The columns: titles centred and read-only, automatic widths.
ColumnSpec gColumns[] = {
    {fieldOffset(offsetof(CallRecord, date)), CFA_DATE | CFA_HORZSEPARATOR | CFA_RIGHT, 0,
     CFA_CENTER | CFA_FITITLEREADONLY, 0, const_cast<char*>("Date")},
    {fieldOffset(offsetof(CallRecord, timeStart)), CFA_TIME | CFA_HORZSEPARATOR | CFA_RIGHT, 0,
     CFA_CENTER | CFA_FITITLEREADONLY, 0, const_cast<char*>("Start")},
    {fieldOffset(offsetof(CallRecord, timeEnd)), CFA_TIME | CFA_HORZSEPARATOR | CFA_RIGHT, 0,
     CFA_CENTER | CFA_FITITLEREADONLY, 0, const_cast<char*>("End")},
    {fieldOffset(offsetof(CallRecord, pszDirection)), CFA_STRING | CFA_HORZSEPARATOR | CFA_CENTER | CFA_FIREADONLY, 0,
     CFA_CENTER | CFA_FITITLEREADONLY, 0, const_cast<char*>("i/o")},
    {fieldOffset(offsetof(CallRecord, pszCallbackMark)), CFA_STRING | CFA_HORZSEPARATOR | CFA_CENTER | CFA_FIREADONLY,
     0, CFA_CENTER | CFA_FITITLEREADONLY, 0, const_cast<char*>("*")},
    {fieldOffset(offsetof(CallRecord, pszName)), CFA_STRING | CFA_HORZSEPARATOR | CFA_LEFT, 0,
     CFA_CENTER | CFA_FITITLEREADONLY, 0, const_cast<char*>("Name")},
    {fieldOffset(offsetof(CallRecord, pszNumber)), CFA_STRING | CFA_HORZSEPARATOR | CFA_LEFT, 0,
     CFA_CENTER | CFA_FITITLEREADONLY, 0, const_cast<char*>("Number")},
    {fieldOffset(offsetof(CallRecord, pszNote)), CFA_STRING | CFA_HORZSEPARATOR | CFA_LEFT, 0,
     CFA_CENTER | CFA_FITITLEREADONLY, 0, const_cast<char*>("Note")},
};
constexpr uint16_t kColumnCount = sizeof gColumns / sizeof gColumns[0];

// The comparison and filter in use, handed to the container's sort and filter functions.
CallComparison gComparison = CompareDateTime;
struct FilterState {
    ReportOptions options;
    DATETIME today;
};

int16_t sortCalls(PMINIRECORDCORE a, PMINIRECORDCORE b, void*) { return gComparison(callOf(a), callOf(b)); }

int32_t callVisible(PMINIRECORDCORE r, void* state)
{
    const auto* s = static_cast<const FilterState*>(state);
    return IsCallVisible(callOf(r), s->options, s->today);
}

DATETIME dateTimeOf(const CDATE& date, const CTIME& time)
{
    DATETIME dt{};
    UtilCDATETIME2DateTime(&date, &time, &dt);
    return dt;
}

struct MenuItem {
    int id;
    const char* text;
};

constexpr MenuItem kDeleteItems[] = {
    {ReportDialog::kIdDeleteThis, "~This entry"},         {ReportDialog::kIdDeleteViewed, "~All viewed entries"},
    {ReportDialog::kIdDeleteName, "All with this ~name"}, {ReportDialog::kIdDeleteNumber, "All with this num~ber"},
    {ReportDialog::kIdDeleteDate, "All with this ~date"}, {ReportDialog::kIdDeleteUp, "This and ~up"},
    {ReportDialog::kIdDeleteDown, "This and do~wn"},
};

std::function<QString(QWidget*, const QString&)>& exportFileChooser()
{
    static std::function<QString(QWidget*, const QString&)> chooser;
    return chooser;
}

} // namespace

const DialogTemplate& ReportTemplate() { return kTemplate; }

QString& LastExportFile()
{
    static QString name;
    return name;
}

void SetExportFileChooser(std::function<QString(QWidget*, const QString&)> chooser)
{
    exportFileChooser() = std::move(chooser);
}

ReportDialog::ReportDialog(QWidget* owner) : TemplateDialog(WithContainerWidgets(kTemplate), owner)
{
    kxwinutl::ContainerWidget* cnr = container();
    gComparison = ComparisonForSort(CurrentReportOptions().idSort);
    CnCreateDetailsView2(cnr, kColumnCount, gColumns, -1, 0, 0, sortCalls);
    cnr->setDateFormatter([](const CDATE& d) { return FormatDate(dateTimeOf(d, CTIME{})).trimmed(); });
    cnr->setTimeFormatter([](const CTIME& t) { return FormatTime(dateTimeOf(CDATE{}, t)); });
    cnr->setEditHandler(this);
    loadCalls();
    applyFilter();
    CnSetView(cnr, nullptr, CV_DETAIL, 0, 0);
    connect(cnr, &kxwinutl::ContainerWidget::contextMenuRequested, this,
            [this](PMINIRECORDCORE record, const QPoint& at) {
                if (!record)
                    return;
                container()->setSelected(record, true);
                popupMenuFor(reinterpret_cast<ReportRecord*>(record))->popup(at);
            });
    if (settings().RptPos.cx != 0)
        SetWindowRect(this, settings().RptPos);
    else
        sizeToShowCalls();
    modified_ = 0;
    edited_ = false;
}

ReportDialog::~ReportDialog()
{
    if (!finished_)
        releaseRecords();
}

kxwinutl::ContainerWidget* ReportDialog::container() const
{
    return kxwinutl::containerFromHandle(control(kIdContainer));
}

void ReportDialog::loadCalls()
{
    CallLogData data;
    LoadCallLogs(settings().InLog, settings().OutLog, data);
    keptLines_ = data.keptLines;
    std::vector<CallRecord> calls = data.takeRecords();
    if (calls.empty())
        return;
    PMINIRECORDCORE first = container()->allocRecords(sizeof(CallRecord), uint32_t(calls.size()));
    if (!first) {
        for (CallRecord& c : calls)
            ReleaseCallRecordTexts(c);
        return;
    }
    // The records go into the chain already in sorted order (worked out on keys of the calls,
    // which lie together), so the container's sort on insertion finds nothing to move.
    std::vector<CallRecord*> pointers;
    pointers.reserve(calls.size());
    for (CallRecord& c : calls)
        pointers.push_back(&c);
    const std::vector<uint32_t> order = SortedOrder(CurrentReportOptions().idSort, pointers);
    size_t i = 0;
    for (PMINIRECORDCORE r = first; r; r = r->preccNextRecord)
        callOf(r) = calls[order[i++]];
    container()->insertRecords(first, uint32_t(calls.size()));
}

void ReportDialog::sizeToShowCalls()
{
    // The calls a window opened without a saved size shows at once.
    constexpr int kRowsShown = 20;
    // Name and Number take at most this many average characters; the rest of a longer text
    // is still there to scroll to, but every column stays in view.
    constexpr double kTextColumnChars = 22;
    QTableView* view = container()->view();
    QHeaderView* header = view->horizontalHeader();
    const int textColumnMax = int(units().charWidth() * kTextColumnChars);
    int columnsWidth = 0;
    for (int c = 0; c < kColumnCount; ++c) {
        int width = std::max(header->sectionSize(c), header->sectionSizeHint(c));
        if (c == kColName || c == kColNumber) {
            width = std::max(header->sectionSizeHint(c), std::min(width, textColumnMax));
            header->resizeSection(c, width);
        }
        if (c == kColNote) {
            // The last column stretches over what the others leave; it starts as wide as a
            // text column.
            width = std::max(header->sectionSizeHint(c), textColumnMax);
            header->resizeSection(c, width);
        }
        columnsWidth += width;
    }
    const int frame = 2 * view->frameWidth();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    const int rowsHeight = header->sizeHint().height() + kRowsShown * view->verticalHeader()->defaultSectionSize();
    QSize wanted(columnsWidth + frame + scrollBar,
                 control(kIdContainer)->y() + rowsHeight + frame + scrollBar + units().toPixelsY(kContainerBottom));
    // Never larger than the screen (less room for the frame's title bar).
    if (QScreen* s = screen()) {
        const QSize room = s->availableGeometry().size() - QSize(16, 48);
        wanted = wanted.boundedTo(room);
    }
    resize(wanted.expandedTo(size()));
    PlaceBesideOwner(this, parentWidget());
}

void ReportDialog::applyFilter()
{
    FilterState state{CurrentReportOptions(), clock().now()};
    container()->filter(callVisible, &state);
}

void ReportDialog::applySort()
{
    // The order is worked out on compact keys of the calls (sort_ranks.h), the order the
    // comparison gives; the container keeps the comparison for later inserts and sorts.
    const uint32_t idSort = CurrentReportOptions().idSort;
    std::vector<CallRecord*> calls;
    calls.reserve(container()->recordCount());
    for (PMINIRECORDCORE r : container()->records())
        calls.push_back(&callOf(r));
    gComparison = ComparisonForSort(idSort);
    if (!container()->setOrder(SortedOrder(idSort, calls), sortCalls))
        container()->sortWith(sortCalls);
}

std::vector<const CallRecord*> ReportDialog::containerCalls() const
{
    std::vector<const CallRecord*> calls;
    calls.reserve(container()->recordCount());
    for (PMINIRECORDCORE r : container()->records())
        calls.push_back(&callOf(r));
    return calls;
}

ReportRecord* ReportDialog::selectedRecord() const
{
    return reinterpret_cast<ReportRecord*>(container()->selectedRecord());
}

QMenu* ReportDialog::popupMenuFor(ReportRecord* record)
{
    if (!popup_) {
        popup_ = new QMenu(this);
        auto add = [this](QMenu* menu, int id, const char* text) {
            QAction* a = menu->addAction(mnemonicText(text));
            a->setProperty(kxwinutl::kWindowIdProperty, id);
            connect(a, &QAction::triggered, this, [this, id] { issueCommand(id); });
            return a;
        };
        add(popup_, kIdDial, "~Dial");
        add(popup_, kIdCallback, "Call~back");
        add(popup_, kIdClearCallback, "~Clear callback");
        add(popup_, kIdMarkCallback, "~Mark for callback");
        popup_->addSeparator();
        add(popup_, kIdAdjust, "~Adjust date/time");
        QMenu* del = popup_->addMenu(mnemonicText("De~lete"));
        del->menuAction()->setProperty(kxwinutl::kWindowIdProperty, kIdDelete);
        for (const MenuItem& item : kDeleteItems)
            add(del, item.id, item.text);
        UtilSetCascade(popup_, kIdDelete, kIdDeleteThis);
    }
    const bool marked = record && !record->call.fNoCallback;
    for (QAction* a : popup_->actions()) {
        const int id = a->property(kxwinutl::kWindowIdProperty).toInt();
        if (id == kIdCallback || id == kIdClearCallback)
            a->setEnabled(marked);
        else if (id == kIdMarkCallback)
            a->setEnabled(!marked);
    }
    return popup_;
}

void ReportDialog::onCommand(int id)
{
    switch (id) {
    case kIdOk: finish(true); return;
    case kIdCancel: finish(false); return;
    case kIdOptions: runOptions(); return;
    case kIdExport: exportCalls(); return;
    case kIdPrint: printCalls(); return;
    case kIdDial: dial(false); return;
    case kIdCallback: dial(true); return;
    case kIdClearCallback:
    case kIdMarkCallback:
        if (ReportRecord* r = selectedRecord())
            setCallback(r, id == kIdMarkCallback);
        return;
    case kIdAdjust: adjustTime(); return;
    default:
        if (id >= kIdDeleteThis && id <= kIdDeleteDown) {
            if (const uint32_t mask = DeleteCalls(id)) {
                modified_ |= mask;
                applyFilter();
            }
            return;
        }
        TemplateDialog::onCommand(id);
    }
}

void ReportDialog::onClose() { finish(false); }

void ReportDialog::finish(bool save)
{
    if (finished_)
        return;
    // The window reopens where it was left, however it was left.
    settings().RptPos = QueryWindowPos(this);
    if (save && !saveChanges())
        return; // the report stays open with its changes
    finished_ = true;
    releaseRecords();
    delete popup_;
    popup_ = nullptr;
    done(save ? kAccepted : kCancelled);
}

bool ReportDialog::saveChanges()
{
    const std::vector<const CallRecord*> calls = containerCalls();
    QStringList failed;
    for (const uint32_t iLog : {kInboundLog, kOutboundLog}) {
        if (!(modified_ & (1u << iLog)))
            continue;
        const QString& log = iLog == kInboundLog ? settings().InLog : settings().OutLog;
        // Where the log's folder takes no temporary file, the log is rewritten in place after
        // a backup copy in the configuration folder.
        if (RewriteCallLog(iLog, log, calls, keptLines_[iLog], UserConfigFolder()))
            modified_ &= ~(1u << iLog); // written: a second OK does not write it again
        else
            failed << log;
    }
    if (failed.isEmpty())
        return true;
    callAlerts().message(this, windowTitle(),
                         QStringLiteral("The changes could not be saved to %1. Neither a new file beside it nor "
                                        "the file itself could be written (a read-only folder or file, or a "
                                        "full disk). The report stays open with your changes.")
                             .arg(failed.join(QStringLiteral(" and "))),
                         AlertIcon::Hand);
    return false;
}

void ReportDialog::releaseRecords()
{
    for (PMINIRECORDCORE r : container()->records())
        ReleaseCallRecordTexts(callOf(r));
    CnDestroyDetailsView(container(), kColumnCount, gColumns);
}

void ReportDialog::resizeEvent(QResizeEvent* event)
{
    TemplateDialog::resizeEvent(event);
    // The buttons keep their distance from the bottom edge (the template measures from the
    // bottom left), and the container fills the window above them.
    const int buttonTop = event->size().height() - units().toPixelsY(kButtonBottom + kButtonHeight);
    for (int id : {int(kIdOk), int(kIdOptions), int(kIdExport), int(kIdPrint)})
        if (QWidget* b = control(id))
            b->move(b->x(), buttonTop);
    if (QWidget* cnr = control(kIdContainer)) {
        const int bottom = units().toPixelsY(kContainerBottom);
        cnr->setGeometry(cnr->x(), cnr->y(), event->size().width() - cnr->x(),
                         std::max(0, event->size().height() - bottom - cnr->y()));
    }
}

void ReportDialog::showEvent(QShowEvent* event)
{
    TemplateDialog::showEvent(event);
    // The saved rectangle is the frame's. Before the first showing the frame is not known
    // yet, so the size set then would come out larger by the frame; set it again now.
    if (!shown_ && settings().RptPos.cx != 0)
        SetWindowRect(this, settings().RptPos);
    shown_ = true;
}

void ReportDialog::setCallback(ReportRecord* record, bool callback)
{
    SetCallRecordCallback(record->call, callback);
    container()->invalidateRecord(&record->core);
    setLogModified(record->call);
}

int ReportDialog::beginEdit(PMINIRECORDCORE, int column)
{
    edited_ = false;
    if (column == kColName || column == kColNumber)
        return kNameNumberLimit;
    if (column == kColNote)
        return kNoteLimit;
    return 0;
}

bool ReportDialog::reallocPsz(PMINIRECORDCORE record, int column, const QString& newText)
{
    const int limit = column == kColNote ? kNoteLimit : kNameNumberLimit;
    if ((column != kColName && column != kColNumber && column != kColNote) || newText.size() > limit)
        return false;
    CallRecord& call = callOf(record);
    const char* old = column == kColName ? call.pszName : column == kColNumber ? call.pszNumber : call.pszNote;
    const std::string text = newText.toStdString();
    if (text == old)
        return true;
    // The texts are rebuilt around the new one so that its slot has room for it; the
    // container then copies the text into that slot.
    const std::string number = column == kColNumber ? text : call.pszNumber;
    const std::string name = column == kColName ? text : call.pszName;
    const std::string note = column == kColNote ? text : call.pszNote;
    SetCallRecordTexts(call, number, name, note, size_t(kNoteLimit) * 4 + 1);
    setLogModified(call);
    edited_ = true;
    return true;
}

void ReportDialog::endEdit(PMINIRECORDCORE record, int)
{
    if (!edited_)
        return;
    container()->sort();
    container()->setSelected(record, true);
    container()->scrollToRecord(record);
}

uint32_t ReportDialog::DeleteCalls(int commandId)
{
    ReportRecord* selected = selectedRecord();
    if (!selected)
        return 0;
    CallRecord& chosen = selected->call;
    chosen.fDeleted = 1;
    uint32_t mask = 1u << chosen.iLog;
    if (commandId == kIdDeleteThis)
        return mask;
    const FilterState state{CurrentReportOptions(), clock().now()};
    const CallComparison compare = ComparisonForSort(state.options.idSort);
    for (PMINIRECORDCORE r : container()->records()) {
        CallRecord& call = callOf(r);
        if (call.fDeleted || !IsCallVisible(call, state.options, state.today))
            continue;
        bool doomed = false;
        switch (commandId) {
        case kIdDeleteViewed: doomed = true; break;
        case kIdDeleteName: doomed = CompareTextsIgnoringCase(call.pszName, chosen.pszName) == 0; break;
        case kIdDeleteNumber: doomed = CompareTextsIgnoringCase(call.pszNumber, chosen.pszNumber) == 0; break;
        case kIdDeleteDate:
            doomed = call.date.year == chosen.date.year && call.date.month == chosen.date.month &&
                call.date.day == chosen.date.day;
            break;
        case kIdDeleteUp: doomed = compare(call, chosen) < 0; break;
        case kIdDeleteDown: doomed = compare(call, chosen) > 0; break;
        }
        if (doomed) {
            call.fDeleted = 1;
            mask |= 1u << call.iLog;
        }
    }
    return mask;
}

void ReportDialog::dial(bool callback)
{
    ReportRecord* selected = selectedRecord();
    if (!selected)
        return;
    QWidget* owner = parentWidget();
    CallDialogParams params;
    params.pszName = QString::fromUtf8(selected->call.pszName);
    params.pszNumber = QString::fromUtf8(selected->call.pszNumber);
    params.fOfferComplete = callback;
    hide();
    DialNumber(owner, *params.pszNumber, DialCaller::Report);
    CallEntryDialog entry(&params, owner);
    if (entry.exec() != 0 && callback && entry.completeOriginalCall())
        setCallback(selected, false);
    issueCommand(kIdOk);
}

void ReportDialog::adjustTime()
{
    ReportRecord* selected = selectedRecord();
    if (!selected)
        return;
    CallRecord& call = selected->call;
    ActiveCall shape;
    shape.dtStart = dateTimeOf(call.date, call.timeStart);
    shape.dtEnd = dateTimeOf(call.date, call.timeEnd);
    if (RunEditCallTime(this, shape) != 1)
        return;
    UtilDateTime2CDATE(&call.date, &shape.dtStart);
    UtilDateTime2CTIME(&call.timeStart, &shape.dtStart);
    UtilDateTime2CTIME(&call.timeEnd, &shape.dtEnd);
    container()->sort();
    setLogModified(call);
}

void ReportDialog::runOptions()
{
    const ReportOptions copy = CurrentReportOptions();
    if (RunReportOptions(this) != 1)
        return;
    const ReportOptions now = CurrentReportOptions();
    if (OptionsChanged(copy, now))
        applyFilter();
    if (now.idSort != copy.idSort)
        applySort();
}

void ReportDialog::exportCalls()
{
    const QString start = LastExportFile().isEmpty() ? QStringLiteral("*") : LastExportFile();
    const QString chosen = exportFileChooser()
        ? exportFileChooser()(this, start)
        : AskSaveFileName(this, QStringLiteral("Select Export File"), start == "*" ? QString() : start);
    if (chosen.isEmpty())
        return;
    LastExportFile() = chosen;
    const std::vector<const CallRecord*> calls = CallsInView(containerCalls(), CurrentReportOptions(), clock().now());
    const QString title = QStringLiteral("Extract to file...");
    switch (WriteExportFile(chosen, calls)) {
    case ExportResult::NoRecords:
        callAlerts().message(this, title, QStringLiteral("There are no exportable records."), AlertIcon::Information);
        break;
    case ExportResult::CannotOpen:
        callAlerts().message(this, title, QStringLiteral("Cannot open output file!"), AlertIcon::Hand);
        break;
    case ExportResult::CannotWrite:
        callAlerts().message(this, title, QStringLiteral("Cannot write output file! The disk may be full."),
                             AlertIcon::Hand);
        break;
    case ExportResult::Written: break;
    }
}

void ReportDialog::printCalls()
{
    RunPrintReport(this, CallsInView(containerCalls(), CurrentReportOptions(), clock().now()));
}

int RunReport(QWidget* owner)
{
    ReportDialog report(owner);
    return report.exec();
}

} // namespace telyx::ui
