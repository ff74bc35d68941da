// The Log File Report window (template 8000): both call logs in one container, filtered and
// sorted by the report options. Calls are edited in place (name, number, note), marked and
// cleared for call-back, re-timed, deleted in seven ways, dialled and called back, exported
// and printed. All changes are made in memory; OK rewrites only the logs in which something
// changed, and closing the window any other way drops the changes.
#pragma once

#include "core/calllog.h"
#include "core/report_options.h"
#include "ui/template_dialog.h"

#include <kxwinutl/qt/container_widget.h>

#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QMenu;

namespace telyx::ui {

// One container record: the container's header followed by the call.
struct ReportRecord {
    MINIRECORDCORE core;
    CallRecord call;
};

class ReportDialog : public TemplateDialog, private kxwinutl::ContainerEditHandler {
    Q_OBJECT
public:
    static constexpr int kIdContainer = 8001;
    static constexpr int kIdOptions = 8002;
    static constexpr int kIdExport = 8003;
    static constexpr int kIdPrint = 8004;
    static constexpr int kIdDial = 8010;
    static constexpr int kIdCallback = 8011;
    static constexpr int kIdClearCallback = 8012;
    static constexpr int kIdMarkCallback = 8013;
    static constexpr int kIdAdjust = 8014;
    static constexpr int kIdDelete = 8015;
    static constexpr int kIdDeleteThis = 8016;
    static constexpr int kIdDeleteViewed = 8017;
    static constexpr int kIdDeleteName = 8018;
    static constexpr int kIdDeleteNumber = 8019;
    static constexpr int kIdDeleteDate = 8020;
    static constexpr int kIdDeleteUp = 8021;
    static constexpr int kIdDeleteDown = 8022;

    // Columns of the container, in order.
    enum Column { kColDate, kColStart, kColEnd, kColDirection, kColMark, kColName, kColNumber, kColNote };

    explicit ReportDialog(QWidget* owner);
    ~ReportDialog() override;

    kxwinutl::ContainerWidget* container() const;
    // Bit 0: the inbound log must be rewritten; bit 1: the outbound log.
    uint32_t modifiedMask() const { return modified_; }
    // The popup menu for a record (loaded on first use), with its items' enabled states set.
    QMenu* popupMenuFor(ReportRecord* record);
    // The calls in the container, in container order (hidden ones included).
    std::vector<const CallRecord*> containerCalls() const;

    // Marks the calls deleted as the command says; returns the mask of logs touched.
    uint32_t DeleteCalls(int commandId);

protected:
    void onCommand(int id) override;
    void onClose() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int beginEdit(PMINIRECORDCORE record, int column) override;
    bool reallocPsz(PMINIRECORDCORE record, int column, const QString& newText) override;
    void endEdit(PMINIRECORDCORE record, int column) override;

    void loadCalls();
    void applyFilter();
    void applySort();
    // Without a saved place: a size that shows kRowsShown calls and every column with its
    // title, beside the owner.
    void sizeToShowCalls();
    ReportRecord* selectedRecord() const;
    void finish(bool save);
    // Rewrites the logs with changes; false, with a message and the changes kept, when a log
    // could not be written.
    bool saveChanges();
    void releaseRecords();
    void setLogModified(const CallRecord& call) { modified_ |= 1u << call.iLog; }
    void setCallback(ReportRecord* record, bool callback);
    void dial(bool callback);
    void adjustTime();
    void exportCalls();
    void printCalls();
    void runOptions();

    uint32_t modified_ = 0;
    bool edited_ = false;
    QMenu* popup_ = nullptr;
    std::array<std::vector<std::string>, 2> keptLines_;
    bool finished_ = false;
    bool shown_ = false;
};

// Runs the report modally: 1 after OK, 0 after closing.
int RunReport(QWidget* owner);

// The export file chosen in the last export of this run (empty before the first).
QString& LastExportFile();

// The file dialog of Export, replaceable so tests can answer it: given the name to start with
// ("*" the first time), returns the chosen file or empty for Cancel. Empty restores the dialog.
void SetExportFileChooser(std::function<QString(QWidget*, const QString&)> chooser);

} // namespace telyx::ui
