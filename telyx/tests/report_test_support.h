// Shared by the report window tests: two small logs copied into a temporary folder and named
// in the settings, the clock fixed on 10 June 2024, message boxes recorded instead of shown,
// and helpers to read what the report shows.
#pragma once

#include "core/clock.h"
#include "core/country.h"
#include "core/profile.h"
#include "core/report_options.h"
#include "ui/callentry_alerts.h"
#include "ui/report_dialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace report_test {

struct RecordedMessage {
    std::string title;
    std::string text;
    telyx::ui::AlertIcon icon;
};

class RecordingAlerts final : public telyx::ui::CallAlerts {
public:
    void message(QWidget*, const QString& title, const QString& text, telyx::ui::AlertIcon icon) override
    {
        messages.push_back({title.toStdString(), text.toStdString(), icon});
    }
    void warningAlarm() override { ++alarms; }

    std::vector<RecordedMessage> messages;
    int alarms = 0;
};

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The lines of a file, CR LF removed.
inline std::vector<std::string> linesOf(const QString& path)
{
    std::vector<std::string> lines;
    for (const QByteArray& line : readAll(path).split('\n'))
        if (!line.isEmpty())
            lines.push_back(line.endsWith('\r') ? line.chopped(1).toStdString() : line.toStdString());
    return lines;
}

inline telyx::CallRecord& callOf(PMINIRECORDCORE r) { return reinterpret_cast<telyx::ui::ReportRecord*>(r)->call; }

// The names of the calls in view, top to bottom.
inline std::vector<std::string> namesInView(const telyx::ui::ReportDialog& report)
{
    std::vector<std::string> names;
    const kxwinutl::ContainerWidget* cnr = report.container();
    for (size_t row = 0; row < cnr->visibleCount(); ++row)
        names.push_back(callOf(cnr->visibleRecordAt(row)).pszName);
    return names;
}

inline PMINIRECORDCORE recordNamed(const telyx::ui::ReportDialog& report, const std::string& name)
{
    for (PMINIRECORDCORE r : report.container()->records())
        if (name == callOf(r).pszName)
            return r;
    ADD_FAILURE() << "no call named " << name;
    return nullptr;
}

inline void select(telyx::ui::ReportDialog& report, const std::string& name)
{
    if (PMINIRECORDCORE r = recordNamed(report, name))
        report.container()->setSelected(r, true);
}

// Runs action on the modal window of type T once it is the active modal window.
template <class T>
void whenModalOpens(std::function<void(T*)> action)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            action(dialog);
        }
    });
    poll->start();
}

// Lets the view close an in-place editor: the editor is deleted later and the end-of-edit
// notice is queued.
inline void flushEvents()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The fixture logs of data/report in a temporary folder, named as the program's logs.
class LogFolder {
public:
    LogFolder()
    {
        inLog = dir.filePath("in.log");
        outLog = dir.filePath("out.log");
        QFile::copy(QStringLiteral(KX_TEST_DATA_DIR "/report/in.log"), inLog);
        QFile::copy(QStringLiteral(KX_TEST_DATA_DIR "/report/out.log"), outLog);
        for (const QString& p : {inLog, outLog}) {
            QFile f(p);
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // An old time stamp, so that a rewrite within the same second still shows.
            f.open(QIODevice::ReadWrite);
            f.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime);
        }
        telyx::settings().InLog = inLog;
        telyx::settings().OutLog = outLog;
    }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    QString inLog, outLog;
};

inline QDateTime modified(const QString& path) { return QFileInfo(path).lastModified(); }

class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        telyx::settings() = telyx::Settings{};
        telyx::SetCountrySettings(telyx::CountrySettings{});
        telyx::ui::setCallAlerts(&alerts);
        telyx::ui::LastExportFile().clear();
        logs = std::make_unique<LogFolder>();
        inBefore = readAll(logs->inLog);
        outBefore = readAll(logs->outLog);
        inTime = modified(logs->inLog);
        outTime = modified(logs->outLog);
    }
    void TearDown() override
    {
        telyx::ui::setCallAlerts(nullptr);
        telyx::ui::SetExportFileChooser(nullptr);
        telyx::settings() = telyx::Settings{};
    }

    void setOptions(const std::function<void(telyx::ReportOptions&)>& change)
    {
        telyx::ReportOptions o = telyx::CurrentReportOptions();
        change(o);
        telyx::SetCurrentReportOptions(o);
    }

    bool inUnchanged() const { return readAll(logs->inLog) == inBefore && modified(logs->inLog) == inTime; }
    bool outUnchanged() const { return readAll(logs->outLog) == outBefore && modified(logs->outLog) == outTime; }

    telyx::ManualClock manualClock{telyx::MakeDateTime(2024, 6, 10, 12, 0, 0)};
    telyx::ScopedClock useClock{manualClock};
    RecordingAlerts alerts;
    std::unique_ptr<LogFolder> logs;
    QByteArray inBefore, outBefore;
    QDateTime inTime, outTime;
};

} // namespace report_test
