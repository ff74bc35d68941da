// The call entry window and the Edit Call Time dialog, driven as a user would: the program's
// clock is a manual one (so the timer and midnight cases need no waiting), message boxes and
// the alarm are recorded instead of shown, and the logs are real files in a temporary folder.
#include "core/clock.h"
#include "core/country.h"
#include "core/namebook.h"
#include "core/profile.h"
#include "ui/callentry_alerts.h"
#include "ui/callentry_commands.h"
#include "ui/callentry_dialog.h"
#include "ui/edittime_dialog.h"
#include "ui/main_dialog.h"
#include "ui/message_box_title.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace telyx;
using namespace telyx::ui;

namespace {

struct RecordedMessage {
    std::string title;
    std::string text;
    AlertIcon icon;
};

class RecordingAlerts final : public CallAlerts {
public:
    void message(QWidget*, const QString& title, const QString& text, AlertIcon icon) override
    {
        messages.push_back({title.toStdString(), text.toStdString(), icon});
    }
    void warningAlarm() override { ++alarms; }

    std::vector<RecordedMessage> messages;
    int alarms = 0;
};

CountrySettings twelveHourMonthDayYear()
{
    CountrySettings country;
    country.fsDateFmt = 0;
    country.szDateSeparator = QStringLiteral("/");
    country.szTimeSeparator = QStringLiteral(":");
    country.fsTimeFmt = 0;
    return country;
}

CountrySettings twentyFourHour(int dateFormat)
{
    CountrySettings country = twelveHourMonthDayYear();
    country.fsDateFmt = dateFormat;
    country.szDateSeparator = QStringLiteral("-");
    country.fsTimeFmt = 1;
    return country;
}

template <class Predicate>
bool waitFor(Predicate done, int milliseconds = 5000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs action on a dialog of type D once it runs modally.
template <class D>
void whenModalOpens(std::function<void(D&)> action)
{
    auto* poll = new QTimer;
    auto deadline = std::make_shared<QDeadlineTimer>(10000);
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, action] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog && !deadline->hasExpired())
            return;
        poll->stop();
        poll->deleteLater();
        if (dialog)
            action(*dialog);
        else
            ADD_FAILURE() << "the modal dialog did not open";
    });
    poll->start(10);
}

std::string text(const TemplateDialog& dialog, int id) { return dialog.controlText(id).toStdString(); }

class CallEntryWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSettings_ = settings();
        savedMacros_ = programMacroList();
        settings().InLog = dir_.filePath("in.log");
        settings().OutLog = dir_.filePath("out.log");
        settings().Faxworks.clear();
        programMacroList() = MacroList{};
        programMacroList().entries = {{"Office", "555-1234"}};
        SetCountrySettings(twelveHourMonthDayYear());
        setCallAlerts(&alerts_);
    }

    void TearDown() override
    {
        setCallAlerts(nullptr);
        settings() = savedSettings_;
        programMacroList() = savedMacros_;
    }

    void showActive(QWidget& window)
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void click(TemplateDialog& dialog, int id) { QTest::mouseClick(dialog.button(id), Qt::LeftButton); }

    static QByteArray fileContent(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return "(no file)";
        return file.readAll();
    }
    QByteArray inboundLog() const { return fileContent(settings().InLog); }
    QByteArray outboundLog() const { return fileContent(settings().OutLog); }

    QTemporaryDir dir_;
    ManualClock clock_{MakeDateTime(2024, 5, 6, 10, 0, 0)};
    ScopedClock useClock_{clock_};
    RecordingAlerts alerts_;
    Settings savedSettings_;
    MacroList savedMacros_;
};

TEST_F(CallEntryWindow, IncomingCallWithNothingFilledIn)
{
    CallEntryDialog dialog(nullptr, nullptr);
    showActive(dialog);

    EXPECT_EQ(dialog.windowTitle().toStdString(), "Incoming Call");
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdNameLabel), "From:");
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdName), "");
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdNumber), "");
    EXPECT_TRUE(dialog.control(CallEntryDialog::kIdCompleteOriginal)->isHidden());
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdDate), " 5/06/2024");
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdStartTime), "10:00a");
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdEndTime), "10:00a");
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdDuration), "0:00:00");
    EXPECT_TRUE(dialog.control(CallEntryDialog::kIdName)->hasFocus());
    EXPECT_TRUE(dialog.timerRunning());

    clock_.advance(65);
    dialog.onTimer();
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdEndTime), "10:01a");
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdDuration), "0:01:05");
    EXPECT_EQ(dialog.activeCall().dtEnd.year, 0) << "the timer does not stop the call";

    click(dialog, TemplateDialog::kIdOk);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(inboundLog(),
              QByteArray("20240506\x04"
                         "100000\x04"
                         "100105\x04"
                         " \x04\x04\x04\r\n"));
    EXPECT_EQ(outboundLog(), QByteArray("(no file)"));
}

TEST_F(CallEntryWindow, TheOneSecondTimerShowsTheClockAsItMoves)
{
    CallEntryDialog dialog(nullptr, nullptr);
    showActive(dialog);
    clock_.advance(3 * 60);
    EXPECT_TRUE(waitFor([&] { return text(dialog, CallEntryDialog::kIdDuration) == "0:03:00"; }))
        << text(dialog, CallEntryDialog::kIdDuration);
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdEndTime), "10:03a");
}

TEST_F(CallEntryWindow, OpensForEachKindOfCall)
{
    struct Case {
        const char* what;
        CallDialogParams params;
        const char* title;
        const char* label;
        const char* name;
        bool completeShown;
    };
    const Case cases[] = {
        {"from the dialler, macro exists",
         {std::nullopt, QString("555-1234"), false},
         "Outbound Call",
         "To:",
         "Office",
         false},
        {"from the dialler, unknown number",
         {std::nullopt, QString("555-0000"), false},
         "Outbound Call",
         "To:",
         "",
         false},
        {"dialled from the report", {QString("Ann"), QString("555-1234"), false}, "Outbound Call", "To:", "Ann", false},
        {"call-back from the report", {QString("Ann"), QString("555-1234"), true}, "Outbound Call", "To:", "Ann", true},
        {"parameters without a number", {std::nullopt, std::nullopt, false}, "Incoming Call", "From:", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CallEntryDialog dialog(&c.params, nullptr);
        showActive(dialog);
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.title);
        EXPECT_EQ(text(dialog, CallEntryDialog::kIdNameLabel), c.label);
        EXPECT_EQ(text(dialog, CallEntryDialog::kIdName), c.name);
        EXPECT_EQ(text(dialog, CallEntryDialog::kIdNumber), c.params.pszNumber.value_or("").toStdString());
        EXPECT_EQ(dialog.control(CallEntryDialog::kIdCompleteOriginal)->isVisible(), c.completeShown);
        EXPECT_EQ(dialog.activeCall().pszLogFile, c.params.pszNumber ? settings().OutLog : settings().InLog);
    }
}

TEST_F(CallEntryWindow, OutboundCallIsLoggedToTheOutboundLog)
{
    const CallDialogParams params{std::nullopt, QString("555-1234"), false};
    CallEntryDialog dialog(&params, nullptr);
    showActive(dialog);
    clock_.advance(90);
    click(dialog, TemplateDialog::kIdOk);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(outboundLog(),
              QByteArray("20240506\x04"
                         "100000\x04"
                         "100130\x04"
                         " \x04"
                         "555-1234\x04"
                         "Office\x04\r\n"));
    EXPECT_EQ(inboundLog(), QByteArray("(no file)"));
}

TEST_F(CallEntryWindow, DoneWithoutStopEndsTheCallWhenDoneIsPressed)
{
    CallEntryDialog dialog(nullptr, nullptr);
    showActive(dialog);
    clock_.advance(45);
    click(dialog, TemplateDialog::kIdOk);
    EXPECT_FALSE(dialog.timerRunning());
    EXPECT_EQ(inboundLog(),
              QByteArray("20240506\x04"
                         "100000\x04"
                         "100045\x04"
                         " \x04\x04\x04\r\n"));
}

TEST_F(CallEntryWindow, DoneAfterStopKeepsTheEndSetByStop)
{
    CallEntryDialog dialog(nullptr, nullptr);
    showActive(dialog);
    clock_.advance(30);
    dialog.onTimer();
    clock_.advance(10);
    click(dialog, CallEntryDialog::kIdStopEdit);

    EXPECT_FALSE(dialog.timerRunning());
    EXPECT_FALSE(dialog.activeCall().fTiming);
    EXPECT_EQ(dialog.button(CallEntryDialog::kIdStopEdit)->text().toStdString(), "&Edit");
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdDuration), "0:00:30") << "the last tick stays shown";

    clock_.advance(60);
    QTest::keyClicks(dialog.control(CallEntryDialog::kIdName), "Ann");
    QTest::keyClicks(dialog.control(CallEntryDialog::kIdNumber), "555-7777");
    dialog.controlAs<QPlainTextEdit>(CallEntryDialog::kIdNote)->setPlainText("Wants a quote\nfor C:\\temp");
    QTest::mouseClick(dialog.controlAs<QCheckBox>(CallEntryDialog::kIdCallback), Qt::LeftButton);
    click(dialog, TemplateDialog::kIdOk);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_TRUE(dialog.activeCall().fCallback);
    EXPECT_EQ(inboundLog(),
              QByteArray("20240506\x04"
                         "100000\x04"
                         "100040\x04"
                         "*\x04"
                         "555-7777\x04"
                         "Ann\x04"
                         "Wants a quote\\r\\nfor C:\\\\temp\r\n"))
        << "the note's line feed is written as CR LF";
}

TEST_F(CallEntryWindow, StopThenEditAcrossTheYearEnd)
{
    CallEntryDialog dialog(nullptr, nullptr);
    showActive(dialog);
    clock_.advance(20);
    dialog.onTimer();
    click(dialog, CallEntryDialog::kIdStopEdit);

    std::vector<std::string> shownInEdit;
    whenModalOpens<EditCallTimeDialog>([&](EditCallTimeDialog& edit) {
        shownInEdit = {text(edit, EditCallTimeDialog::kIdDate), text(edit, EditCallTimeDialog::kIdTime),
                       text(edit, EditCallTimeDialog::kIdDuration)};
        edit.setControlText(EditCallTimeDialog::kIdDate, "12/31/1996");
        edit.setControlText(EditCallTimeDialog::kIdTime, "11:59p");
        edit.setControlText(EditCallTimeDialog::kIdDuration, "0:02:00");
        QTest::mouseClick(edit.button(TemplateDialog::kIdOk), Qt::LeftButton);
    });
    click(dialog, CallEntryDialog::kIdStopEdit);

    EXPECT_EQ(shownInEdit, (std::vector<std::string>{" 5/06/2024", "10:00a", "0:00:20"}));
    EXPECT_TRUE(alerts_.messages.empty());
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdDate), "12/31/1996");
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdStartTime), "11:59p");
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdEndTime), "12:01a");
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdDuration), "0:02:00");
    const DATETIME end = dialog.activeCall().dtEnd;
    EXPECT_EQ((std::array<int, 3>{end.year, end.month, end.day}), (std::array<int, 3>{1997, 1, 1}));

    clock_.advance(600);
    click(dialog, TemplateDialog::kIdOk);
    EXPECT_EQ(inboundLog(),
              QByteArray("19961231\x04"
                         "235900\x04"
                         "000100\x04"
                         " \x04\x04\x04\r\n"));
}

TEST_F(CallEntryWindow, CancelAndClosingLogNothing)
{
    for (bool viaClose : {false, true}) {
        SCOPED_TRACE(viaClose ? "close" : "cancel");
        CallEntryDialog dialog(nullptr, nullptr);
        showActive(dialog);
        QTest::keyClicks(dialog.control(CallEntryDialog::kIdNumber), "555-1");
        if (viaClose)
            dialog.close();
        else
            click(dialog, TemplateDialog::kIdCancel);
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(dialog.timerRunning());
    }
    EXPECT_EQ(inboundLog(), QByteArray("(no file)"));
}

TEST_F(CallEntryWindow, EnterInTheNameField)
{
    CallEntryDialog dialog(nullptr, nullptr);
    showActive(dialog);
    QWidget* name = dialog.control(CallEntryDialog::kIdName);

    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(alerts_.alarms, 1) << "empty field";
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdNumber), "");
    EXPECT_TRUE(name->hasFocus());
    EXPECT_TRUE(dialog.timerRunning());

    QTest::keyClicks(name, "nobody");
    QTest::keyClick(name, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(alerts_.alarms, 2) << "unknown name";
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdNumber), "");

    dialog.controlAs<QLineEdit>(CallEntryDialog::kIdName)->setText("OFFICE");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(alerts_.alarms, 2);
    EXPECT_EQ(text(dialog, CallEntryDialog::kIdNumber), "555-1234");
    EXPECT_TRUE(dialog.control(CallEntryDialog::kIdNote)->hasFocus());

    EXPECT_TRUE(dialog.isVisible()) << "Enter in the name field never presses Done";
    EXPECT_EQ(inboundLog(), QByteArray("(no file)"));
    EXPECT_TRUE(alerts_.messages.empty());
}

TEST_F(CallEntryWindow, AnUnwritableLogShowsItsNameAndKeepsTheWindowOpen)
{
    settings().InLog = dir_.filePath("no-such-folder/in.log");
    CallEntryDialog dialog(nullptr, nullptr);
    showActive(dialog);
    clock_.advance(12);
    click(dialog, TemplateDialog::kIdOk);

    ASSERT_EQ(alerts_.messages.size(), 1u);
    EXPECT_EQ(alerts_.messages[0].title, "Can't open log file!");
    EXPECT_EQ(alerts_.messages[0].text, settings().InLog.toStdString());
    EXPECT_EQ(alerts_.messages[0].icon, AlertIcon::Hand);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.button(CallEntryDialog::kIdStopEdit)->isEnabled());
    EXPECT_FALSE(dialog.timerRunning());
    EXPECT_EQ(dialog.activeCall().dtEnd.seconds, 12);

    clock_.advance(30);
    click(dialog, TemplateDialog::kIdOk);
    EXPECT_EQ(alerts_.messages.size(), 2u) << "Done may be pressed again";
    EXPECT_EQ(dialog.activeCall().dtEnd.seconds, 12) << "the end time is kept";
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(CallEntryWindow, TheNoteTakesAtMost4030Characters)
{
    CallEntryDialog dialog(nullptr, nullptr);
    auto* note = dialog.controlAs<QPlainTextEdit>(CallEntryDialog::kIdNote);
    note->setPlainText(QString(5000, u'x'));
    EXPECT_EQ(note->toPlainText().size(), CallEntryDialog::kNoteTextMax);
    EXPECT_EQ(dialog.controlAs<QLineEdit>(CallEntryDialog::kIdName)->maxLength(), 31);
}

TEST_F(CallEntryWindow, TheNoteEditorShowsItsVerticalScrollBarEvenWhenEmpty)
{
    CallEntryDialog dialog(nullptr, nullptr);
    showActive(dialog);
    auto* note = dialog.controlAs<QPlainTextEdit>(CallEntryDialog::kIdNote);
    EXPECT_TRUE(note->verticalScrollBar()->isVisible());
    EXPECT_FALSE(note->horizontalScrollBar()->isVisible()) << "the note wraps at the window edge";
}

TEST_F(CallEntryWindow, AMessageBoxIsWideEnoughForItsTitle)
{
    // The real box, as a log that cannot be opened shows it: a short text under a long title.
    setCallAlerts(nullptr);
    int width = 0;
    int needed = 0;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(waitFor([] { return QApplication::activeModalWidget() != nullptr; }));
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        width = box->width();
        needed = TitleRoomWidth(box->windowTitle());
        QTest::keyClick(box, Qt::Key_Return);
    });
    callAlerts().message(nullptr, QStringLiteral("Can't open log file!"), QStringLiteral("a.log"), AlertIcon::Hand);
    setCallAlerts(&alerts_);
    EXPECT_GT(needed, QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Can't open log file!")));
    EXPECT_GE(width, needed);
}

TEST_F(CallEntryWindow, TheIncomingButtonOfTheMainWindowOpensItAndDoneLogsTheCall)
{
    MainDialog main(AppContext{dir_.filePath("krdx.INI"), settings(), {}});
    settings().InLog = dir_.filePath("in.log"); // the profile read at start set the default
    InstallCallEntry(main);
    showActive(main);

    bool opened = false;
    whenModalOpens<CallEntryDialog>([&](CallEntryDialog& call) {
        opened = true;
        EXPECT_EQ(call.windowTitle().toStdString(), "Incoming Call");
        QTest::keyClicks(call.control(CallEntryDialog::kIdNumber), "555-4242");
        clock_.advance(5);
        QTest::mouseClick(call.button(TemplateDialog::kIdOk), Qt::LeftButton);
    });
    QTest::mouseClick(main.button(MainDialog::kIdIncoming), Qt::LeftButton);

    EXPECT_TRUE(opened);
    EXPECT_EQ(inboundLog(),
              QByteArray("20240506\x04"
                         "100000\x04"
                         "100005\x04"
                         " \x04"
                         "555-4242\x04\x04\r\n"));
}

class EditCallTimeWindow : public CallEntryWindow {
protected:
    ActiveCall stoppedCall() const
    {
        ActiveCall call;
        call.dtStart = MakeDateTime(2024, 5, 6, 10, 0, 0);
        call.dtEnd = MakeDateTime(2024, 5, 6, 10, 5, 30);
        return call;
    }
};

TEST_F(EditCallTimeWindow, TwentyFourHourCountryRefuses2400AndTakes2359)
{
    SetCountrySettings(twentyFourHour(0));
    ActiveCall call = stoppedCall();
    EditCallTimeDialog dialog(call, nullptr);
    showActive(dialog);
    EXPECT_EQ(text(dialog, EditCallTimeDialog::kIdDate), " 5-06-2024");
    EXPECT_EQ(text(dialog, EditCallTimeDialog::kIdTime), "10:00");
    EXPECT_EQ(text(dialog, EditCallTimeDialog::kIdDuration), "0:05:30");
    EXPECT_TRUE(dialog.control(EditCallTimeDialog::kIdDate)->hasFocus());

    dialog.setControlText(EditCallTimeDialog::kIdTime, "24:00");
    click(dialog, TemplateDialog::kIdOk);
    ASSERT_EQ(alerts_.messages.size(), 1u);
    EXPECT_EQ(alerts_.messages[0].title, "Time/Date Error");
    EXPECT_EQ(alerts_.messages[0].text, "The time you entered was not recognized.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(call.dtStart.hours, 10);

    dialog.setControlText(EditCallTimeDialog::kIdTime, "23:59");
    click(dialog, TemplateDialog::kIdOk);
    EXPECT_EQ(alerts_.messages.size(), 1u);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ((std::array<int, 3>{call.dtStart.hours, call.dtStart.minutes, call.dtStart.seconds}),
              (std::array<int, 3>{23, 59, 0}));
    EXPECT_EQ((std::array<int, 4>{call.dtEnd.day, call.dtEnd.hours, call.dtEnd.minutes, call.dtEnd.seconds}),
              (std::array<int, 4>{7, 0, 4, 30}));
}

TEST_F(EditCallTimeWindow, EachRefusedTextHasItsMessage)
{
    struct Case {
        int dateFormat;
        const char* date;
        const char* time;
        const char* duration;
        const char* message;
    };
    const Case cases[] = {
        {0, "1996-12-31", "10:00", "0:01:00", "The date you entered was not recognized."},
        {2, "1996-12-31", "10:00", "0:01:00", nullptr},
        {1, "31-12-1996", "10:00", "0:01:00", nullptr},
        {1, "31-12-96", "10:00", "0:01:00", "The date you entered was not recognized."},
        {0, "12-31-1996", "10", "0:01:00", "The time you entered was not recognized."},
        {0, "12-31-1996", "10:00", "0:01", "The duration you entered was not recognized."},
        {0, "12-31-1996", "10:00", "-1:00:00", "The duration you entered was not recognized."},
        {0, "12-31-1996", "10:00", "300:00:00", "The duration you entered was not recognized."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time + " " + c.duration);
        SetCountrySettings(twentyFourHour(c.dateFormat));
        alerts_.messages.clear();
        ActiveCall call = stoppedCall();
        EditCallTimeDialog dialog(call, nullptr);
        showActive(dialog);
        dialog.setControlText(EditCallTimeDialog::kIdDate, c.date);
        dialog.setControlText(EditCallTimeDialog::kIdTime, c.time);
        dialog.setControlText(EditCallTimeDialog::kIdDuration, c.duration);
        click(dialog, TemplateDialog::kIdOk);
        if (c.message) {
            ASSERT_EQ(alerts_.messages.size(), 1u);
            EXPECT_EQ(alerts_.messages[0].text, c.message);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(call.dtStart.year, 2024);
        } else {
            EXPECT_TRUE(alerts_.messages.empty());
            EXPECT_EQ(dialog.result(), 1);
            EXPECT_EQ((std::array<int, 3>{call.dtStart.year, call.dtStart.month, call.dtStart.day}),
                      (std::array<int, 3>{1996, 12, 31}));
        }
    }
}

TEST_F(EditCallTimeWindow, CancelChangesNothing)
{
    ActiveCall call = stoppedCall();
    EditCallTimeDialog dialog(call, nullptr);
    showActive(dialog);
    dialog.setControlText(EditCallTimeDialog::kIdDate, "12/31/1996");
    click(dialog, TemplateDialog::kIdCancel);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(call.dtStart.year, 2024);
}

} // namespace
