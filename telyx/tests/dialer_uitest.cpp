// Dialling end to end: DialNumber and the dialer window drive the modem simulator through the
// real port layer, and the bytes the modem receives are compared exactly. The "Dialing..." box
// is answered by the test once the modem has the dial command.
#include "dialer_test_support.h"

#include "ui/callentry_dialog.h"
#include "ui/dialer_dialog.h"
#include "ui/macro_list_dialog.h"
#include "ui/main_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace telyx;
using namespace telyx::ui;
using namespace dialer_test;

namespace {

class DialNumberTest : public ModemFixture { };

TEST_F(DialNumberTest, DefaultSettingsInitialiseDialAndHangUpInThatOrder)
{
    ASSERT_TRUE(DialNumber(nullptr, QStringLiteral("555-1234")));

    EXPECT_EQ(receivedThrough("ATH0\r"), "ATE0X1\rATDT555-1234\rATH0\r");
    ASSERT_EQ(alerts.messages.size(), 1u);
    const RecordedMessage& box = alerts.messages[0];
    EXPECT_EQ(box.title, "Dialing...");
    EXPECT_EQ(box.text, "Dialing: 555-1234\nPress ENTER when complete...");
    EXPECT_EQ(box.icon, AlertIcon::Information);
    EXPECT_EQ(box.modemHadReceived, "ATE0X1\rATDT555-1234\r") << "hung up before the user confirmed";
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>{1000ms});
    EXPECT_EQ(LastDialledNumber().toStdString(), "555-1234");
    EXPECT_EQ(modem->dialled(), std::vector<std::string>{"T555-1234"});
    // The simulator records the bytes of "ATH0" before it acts on them: wait for the hang-up.
    EXPECT_TRUE(waitFor([&] { return !modem->offHook(); })) << "the modem stayed off hook";
}

TEST_F(DialNumberTest, EmptyModemInitSendsNoInitialisationAndDoesNotPause)
{
    settings().MdmInit.clear();
    ASSERT_TRUE(DialNumber(nullptr, QStringLiteral("5551234")));
    EXPECT_EQ(receivedThrough("ATH0\r"), "ATDT5551234\rATH0\r");
    EXPECT_TRUE(pauses.empty());
}

TEST_F(DialNumberTest, CommandSettingsAreSentAsTheyStand)
{
    struct Case {
        const char* what;
        QString init, dial, hang;
        uint32_t dropDtr;
        std::string expected;
    };
    const Case cases[] = {
        {"other commands", QStringLiteral("ATZ"), QStringLiteral("ATDP"), QStringLiteral("ATH"), 0,
         "ATZ\rATDP42\rATH\r"},
        {"empty hang-up sends a lone CR", QStringLiteral("ATE0X1"), QStringLiteral("ATDT"), QString(), 0,
         "ATE0X1\rATDT42\r\r"},
        // A pty has no DTR line: the drop fails, which the sequence does not report.
        {"DTR dropped at hang-up", QStringLiteral("ATE0X1"), QStringLiteral("ATDT"), QStringLiteral("ATH0"), 1,
         "ATE0X1\rATDT42\rATH0\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startModem();
        settings().MdmInit = c.init;
        settings().MdmDial = c.dial;
        settings().MdmHang = c.hang;
        settings().MdmDTR = c.dropDtr;
        alerts.dialPrefix = c.dial.toStdString();
        ASSERT_TRUE(DialNumber(nullptr, QStringLiteral("42")));
        const std::string hangUp = c.hang.toStdString() + "\r";
        EXPECT_TRUE(modem->waitForReceived(std::string(c.dial.toStdString()) + "42\r" + hangUp, kDeadline));
        EXPECT_EQ(modem->received(), c.expected);
        EXPECT_EQ(alerts.messages.size(), 1u);
    }
}

TEST_F(DialNumberTest, NamesAndKeypadLettersBecomeTheNumberDialled)
{
    programMacroList().entries = {
        {QStringLiteral("office"), QStringLiteral("555-1234")},
        {QStringLiteral("Flowers"), QStringLiteral("1-800-FLOWERS")},
    };
    struct Case {
        const char* typed;
        const char* dialled;
    };
    const Case cases[] = {
        {"office", "555-1234"},
        {"OFFICE", "555-1234"},
        {"oFfIcE", "555-1234"},
        {"flowers", "1-800-3569377"}, // a macro's number goes through the keypad too
        {"1-800-FLOWERS", "1-800-3569377"},
        {"1-800-flowers", "1-800-3569377"},
        {"QUIZ", "Q84Z"},
        {"zoo", "Z66"},
        {"officer", "6334237"}, // not a macro name: letters only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        startModem();
        ASSERT_TRUE(DialNumber(nullptr, QString::fromUtf8(c.typed)));
        const std::string dial = std::string("ATDT") + c.dialled + "\r";
        EXPECT_EQ(receivedThrough("ATH0\r"), "ATE0X1\r" + dial + "ATH0\r");
        EXPECT_EQ(LastDialledNumber().toStdString(), c.dialled);
    }
}

TEST_F(DialNumberTest, ASilentOrSlowModemDoesNotHoldTheSequenceUp)
{
    for (const modemsim::Options& options : {modemsim::Options{0ms, true, {}}, modemsim::Options{300ms, false, {}}}) {
        SCOPED_TRACE(options.silent ? "silent" : "slow");
        startModem(options);
        ASSERT_TRUE(DialNumber(nullptr, QStringLiteral("77")));
        EXPECT_EQ(receivedThrough("ATH0\r"), "ATE0X1\rATDT77\rATH0\r");
    }
}

TEST_F(DialNumberTest, MissingDeviceIsReportedAndNothingIsDialled)
{
    ASSERT_TRUE(DialNumber(nullptr, QStringLiteral("111")));
    const QString missing = QStringLiteral("/nonexistent/ttyMODEM");
    settings().Device = missing;
    alerts.messages.clear();

    EXPECT_FALSE(DialNumber(nullptr, QStringLiteral("222")));
    ASSERT_EQ(alerts.messages.size(), 1u);
    EXPECT_EQ(alerts.messages[0].title, "Dialer Error!");
    EXPECT_EQ(alerts.messages[0].text, "Cannot open device: /nonexistent/ttyMODEM");
    EXPECT_EQ(alerts.messages[0].icon, AlertIcon::Hand);
    EXPECT_EQ(LastDialledNumber().toStdString(), "111");
}

TEST_F(DialNumberTest, EmptyNumberIsReportedWithTheCallersTextAndNothingIsSent)
{
    const std::pair<DialCaller, const char*> cases[] = {
        {DialCaller::Report, "No phone number specified!"},
        {DialCaller::Dialer, "DIAL field must be filled in!"},
    };
    for (const auto& [caller, text] : cases) {
        SCOPED_TRACE(text);
        alerts.messages.clear();
        EXPECT_FALSE(DialNumber(nullptr, QString(), caller));
        ASSERT_EQ(alerts.messages.size(), 1u);
        EXPECT_EQ(alerts.messages[0].title, "Dialer Error!");
        EXPECT_EQ(alerts.messages[0].text, text);
        EXPECT_EQ(alerts.messages[0].icon, AlertIcon::Exclamation);
    }
    EXPECT_EQ(modem->received(), "");
    EXPECT_TRUE(LastDialledNumber().isEmpty());
}

// The dialer window --------------------------------------------------------------------------

class DialerDialogTest : public ModemFixture {
protected:
    QLineEdit* field(DialerDialog& d) { return d.controlAs<QLineEdit>(DialerDialog::kIdNumber); }
};

TEST_F(DialerDialogTest, DialIsTheDefaultWhileTheFieldHoldsTextAndMacrosOtherwise)
{
    QString buffer;
    DialerDialog dialog(buffer, nullptr);
    dialog.show();
    QPushButton* dial = dialog.button(DialerDialog::kIdDial);
    QPushButton* macros = dialog.button(DialerDialog::kIdMacros);

    EXPECT_FALSE(dial->isEnabled());
    EXPECT_TRUE(macros->isDefault());
    EXPECT_FALSE(dial->isDefault());

    QTest::keyClicks(field(dialog), "5");
    EXPECT_TRUE(dial->isEnabled());
    EXPECT_TRUE(dial->isDefault());
    EXPECT_FALSE(macros->isDefault());

    QTest::keyClick(field(dialog), Qt::Key_Backspace);
    EXPECT_FALSE(dial->isEnabled());
    EXPECT_TRUE(macros->isDefault());

    QTest::keyClicks(field(dialog), "office");
    EXPECT_TRUE(dial->isEnabled());
    EXPECT_TRUE(dial->isDefault());
}

TEST_F(DialerDialogTest, OpensWithTheLastDialledNumberSelectedAndTakesAtMost32Characters)
{
    ASSERT_TRUE(DialNumber(nullptr, QStringLiteral("555-0100")));
    QString buffer = QStringLiteral("stale");
    DialerDialog dialog(buffer, nullptr);
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(field(dialog)->text().toStdString(), "555-0100");
    EXPECT_EQ(field(dialog)->selectedText().toStdString(), "555-0100");
    EXPECT_EQ(field(dialog)->maxLength(), 32);
    EXPECT_TRUE(dialog.button(DialerDialog::kIdDial)->isEnabled());
    EXPECT_TRUE(dialog.button(DialerDialog::kIdDial)->isDefault());
}

TEST_F(DialerDialogTest, EnterDialsTheTypedNameAndHandsBackTheNumberDialled)
{
    programMacroList().entries = {{QStringLiteral("office"), QStringLiteral("555-1234")}};
    QString buffer;
    DialerDialog dialog(buffer, nullptr);
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClicks(field(dialog), "OFFICE");
        QTest::keyClick(field(dialog), Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_EQ(buffer.toStdString(), "555-1234");
    EXPECT_EQ(LastDialledNumber().toStdString(), "555-1234");
    EXPECT_EQ(receivedThrough("ATH0\r"), "ATE0X1\rATDT555-1234\rATH0\r");
}

TEST_F(DialerDialogTest, AFailedDialEndsTheDialogWithOneAndAnEmptyBuffer)
{
    settings().Device = QStringLiteral("/nonexistent/ttyMODEM");
    QString buffer;
    DialerDialog dialog(buffer, nullptr);
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClicks(field(dialog), "123");
        QTest::mouseClick(dialog.button(DialerDialog::kIdDial), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_TRUE(buffer.isEmpty());
    ASSERT_EQ(alerts.messages.size(), 1u);
    EXPECT_EQ(alerts.messages[0].text, "Cannot open device: /nonexistent/ttyMODEM");
}

TEST_F(DialerDialogTest, CancelLeavesTheLastDialledNumberAsItWas)
{
    ASSERT_TRUE(DialNumber(nullptr, QStringLiteral("555-0100")));
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Esc" : "Cancel button");
        QString buffer;
        DialerDialog dialog(buffer, nullptr);
        QTimer::singleShot(0, &dialog, [&] {
            field(dialog)->clear();
            QTest::keyClicks(field(dialog), "999");
            if (byEscape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog.button(DialerDialog::kIdCancel), Qt::LeftButton);
        });
        EXPECT_EQ(dialog.exec(), 0);
        EXPECT_TRUE(buffer.isEmpty());
        EXPECT_EQ(LastDialledNumber().toStdString(), "555-0100");
    }
    EXPECT_EQ(modem->dialled(), std::vector<std::string>{"T555-0100"});
}

TEST_F(DialerDialogTest, MacrosPutsThePickedNumberIntoTheFieldSelected)
{
    programMacroList().entries = {
        {QStringLiteral("office"), QStringLiteral("555-1234")},
        {QStringLiteral("Home"), QStringLiteral("555-9999")},
    };
    QString buffer;
    DialerDialog dialog(buffer, nullptr);
    dialog.show();
    // The list shows Home first; the user picks office.
    whenModalOpens<MacroListDialog>([](MacroListDialog* list) {
        list->container()->setSelected(list->container()->recordAt(1), true);
        QTest::mouseClick(list->button(TemplateDialog::kIdOk), Qt::LeftButton);
    });
    QTest::mouseClick(dialog.button(DialerDialog::kIdMacros), Qt::LeftButton);
    EXPECT_EQ(field(dialog)->text().toStdString(), "555-1234");
    EXPECT_EQ(field(dialog)->selectedText().toStdString(), "555-1234");
    EXPECT_TRUE(dialog.button(DialerDialog::kIdDial)->isDefault());

    // Cancel in the list leaves the field as it was.
    whenModalOpens<MacroListDialog>(
        [](MacroListDialog* list) { QTest::mouseClick(list->button(TemplateDialog::kIdCancel), Qt::LeftButton); });
    QTest::mouseClick(dialog.button(DialerDialog::kIdMacros), Qt::LeftButton);
    EXPECT_EQ(field(dialog)->text().toStdString(), "555-1234");
}

// Outbound in the main window: the dialer, then the call entry window for the number dialled.
TEST_F(DialerDialogTest, OutboundOpensTheCallEntryWindowOnlyAfterADial)
{
    QTemporaryDir dir;
    Settings& s = settings();
    MainDialog main(AppContext{dir.filePath(QStringLiteral("krdx.INI")), s, {}});
    WireMainCommands(main);
    s.Device = QString::fromStdString(modem->slavePath()); // the profile read at start reset it

    bool callWindowOpened = false;
    QString callWindowTitle;
    QString callNumber;
    whenModalOpens<DialerDialog>([](DialerDialog* dialer) {
        QTest::keyClicks(dialer->controlAs<QLineEdit>(DialerDialog::kIdNumber), "1-800-FLOWERS");
        QTest::mouseClick(dialer->button(DialerDialog::kIdDial), Qt::LeftButton);
    });
    whenModalOpens<CallEntryDialog>([&](CallEntryDialog* call) {
        callWindowOpened = true;
        callWindowTitle = call->windowTitle();
        callNumber = call->controlText(CallEntryDialog::kIdNumber);
        QTest::mouseClick(call->button(TemplateDialog::kIdCancel), Qt::LeftButton);
    });
    main.issueCommand(MainDialog::kIdOutbound);
    EXPECT_TRUE(callWindowOpened);
    EXPECT_EQ(callWindowTitle.toStdString(), "Outbound Call");
    EXPECT_EQ(callNumber.toStdString(), "1-800-3569377");
    EXPECT_EQ(receivedThrough("ATH0\r"), "ATE0X1\rATDT1-800-3569377\rATH0\r");

    // Cancelling the dialer opens no call entry window.
    callWindowOpened = false;
    QPointer<QTimer> watch = whenModalOpens<CallEntryDialog>([&](CallEntryDialog* call) {
        callWindowOpened = true;
        QTest::mouseClick(call->button(TemplateDialog::kIdCancel), Qt::LeftButton);
    });
    whenModalOpens<DialerDialog>([](DialerDialog* dialer) {
        QTest::keyClicks(dialer->controlAs<QLineEdit>(DialerDialog::kIdNumber), "555");
        QTest::mouseClick(dialer->button(TemplateDialog::kIdCancel), Qt::LeftButton);
    });
    main.issueCommand(MainDialog::kIdOutbound);
    delete watch.data();
    EXPECT_FALSE(callWindowOpened);
    EXPECT_EQ(modem->dialled().size(), 1u);
}

} // namespace
