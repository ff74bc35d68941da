// The Settings dialog: what it shows, what OK and Cancel leave in the settings, and that a
// changed modem setting is what the next dial sends (to the modem simulator on a pty).
#include "dialer_test_support.h"

#include "ui/main_dialog.h"
#include "ui/settings_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace telyx;
using namespace telyx::ui;
using namespace dialer_test;

namespace {

struct Field {
    int id;
    QString Settings::*setting;
    const char* label;
};

const Field kFields[] = {
    {SettingsDialog::kIdInLog, &Settings::InLog, "&Inbound Log:"},
    {SettingsDialog::kIdOutLog, &Settings::OutLog, "Ou&tbound Log:"},
    {SettingsDialog::kIdMacros, &Settings::Macros, "M&acro File:"},
    {SettingsDialog::kIdFaxworks, &Settings::Faxworks, "Fax&works:"},
    {SettingsDialog::kIdDevice, &Settings::Device, "Com &Device:"},
    {SettingsDialog::kIdMdmInit, &Settings::MdmInit, "&Modem Init:"},
    {SettingsDialog::kIdMdmDial, &Settings::MdmDial, "Modem Dia&l:"},
    {SettingsDialog::kIdMdmHang, &Settings::MdmHang, "Modem &Hangup:"},
};

Settings someSettings()
{
    Settings s;
    s.InLog = QStringLiteral("/logs/in.log");
    s.OutLog = QStringLiteral("/logs/out.log");
    s.Macros = QStringLiteral("/logs/macros.txt");
    s.Faxworks = QStringLiteral("/fax/phone.csv");
    s.Device = QStringLiteral("/dev/ttyUSB0");
    s.MdmInit = QStringLiteral("AT&F");
    s.MdmDial = QStringLiteral("ATDP");
    s.MdmHang = QStringLiteral("ATH");
    s.MdmDTR = 1;
    return s;
}

QLineEdit* field(SettingsDialog& d, int id) { return d.controlAs<QLineEdit>(id); }
QCheckBox* dropDtr(SettingsDialog& d) { return d.controlAs<QCheckBox>(SettingsDialog::kIdDropDtr); }

// Types a new text into every field and flips the check box, as a user would.
void editEverything(SettingsDialog& dialog)
{
    for (const Field& f : kFields) {
        QLineEdit* edit = field(dialog, f.id);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("changed-%1").arg(f.id));
    }
    QTest::mouseClick(dropDtr(dialog), Qt::LeftButton);
}

TEST(SettingsDialogTest, ShowsEverySettingBesideItsLabelWith255CharactersAllowed)
{
    Settings settings = someSettings();
    SettingsDialog dialog(settings, nullptr);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "KRDX Settings");
    for (const Field& f : kFields) {
        SCOPED_TRACE(f.label);
        QLineEdit* edit = field(dialog, f.id);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), settings.*f.setting);
        EXPECT_EQ(edit->maxLength(), kSettingTextMax);
        // The label's mnemonic leads to its field, on the same row.
        QLabel* label = nullptr;
        for (QLabel* l : dialog.findChildren<QLabel*>())
            if (l->text() == QString::fromUtf8(f.label))
                label = l;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->buddy(), edit);
        EXPECT_LT(label->geometry().right(), edit->geometry().left());
        EXPECT_NEAR(label->geometry().center().y(), edit->geometry().center().y(), 4);
    }
    EXPECT_TRUE(dropDtr(dialog)->isChecked());
    EXPECT_EQ(dropDtr(dialog)->text().toStdString(), "Dro&p DTR at Hangup");

    Settings noDtr;
    SettingsDialog defaults(noDtr, nullptr);
    EXPECT_FALSE(dropDtr(defaults)->isChecked());
    EXPECT_EQ(field(defaults, SettingsDialog::kIdMdmInit)->text().toStdString(), "ATE0X1");
}

TEST(SettingsDialogTest, CancelAndClosingChangeNothing)
{
    for (const int way : {0, 1, 2}) {
        SCOPED_TRACE(way == 0 ? "Cancel" : way == 1 ? "Esc" : "close box");
        Settings settings = someSettings();
        SettingsDialog dialog(settings, nullptr);
        QTimer::singleShot(0, &dialog, [&] {
            editEverything(dialog);
            if (way == 0)
                QTest::mouseClick(dialog.button(TemplateDialog::kIdCancel), Qt::LeftButton);
            else if (way == 1)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        });
        EXPECT_EQ(dialog.exec(), 0);
        EXPECT_TRUE(settings == someSettings());
    }
}

TEST(SettingsDialogTest, OkStoresEveryFieldAndTheCheckBox)
{
    Settings settings = someSettings();
    SettingsDialog dialog(settings, nullptr);
    QTimer::singleShot(0, &dialog, [&] {
        editEverything(dialog);
        QTest::mouseClick(dialog.button(TemplateDialog::kIdOk), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), 1);
    for (const Field& f : kFields) {
        SCOPED_TRACE(f.label);
        EXPECT_EQ((settings.*f.setting).toStdString(), QStringLiteral("changed-%1").arg(f.id).toStdString());
    }
    EXPECT_EQ(settings.MdmDTR, 0u);

    SettingsDialog again(settings, nullptr);
    QTimer::singleShot(0, &again, [&] {
        QTest::mouseClick(dropDtr(again), Qt::LeftButton);
        QTest::mouseClick(again.button(TemplateDialog::kIdOk), Qt::LeftButton);
    });
    EXPECT_EQ(again.exec(), 1);
    EXPECT_EQ(settings.MdmDTR, 1u);
}

class SettingsDialDial : public ModemFixture { };

// From the main window's Settings button: Modem Init emptied and accepted, then dialled, then
// kept empty in the profile written at exit and read at the next start.
TEST_F(SettingsDialDial, AnEmptiedModemInitIsSavedEmptyAndSendsNoInitialisation)
{
    QTemporaryDir dir;
    const QString profile = dir.filePath(QStringLiteral("krdx.INI"));
    {
        MainDialog main(AppContext{profile, settings(), {}});
        WireMainCommands(main);
        settings().Device = QString::fromStdString(modem->slavePath());
        whenModalOpens<SettingsDialog>([](SettingsDialog* dialog) {
            field(*dialog, SettingsDialog::kIdMdmInit)->clear();
            QTest::mouseClick(dialog->button(TemplateDialog::kIdOk), Qt::LeftButton);
        });
        main.issueCommand(MainDialog::kIdSettings);
        EXPECT_TRUE(settings().MdmInit.isEmpty());

        ASSERT_TRUE(DialNumber(&main, QStringLiteral("5550100")));
        EXPECT_EQ(receivedThrough("ATH0\r"), "ATDT5550100\rATH0\r");
        EXPECT_TRUE(pauses.empty());
        main.saveApplication();
    }

    Settings next;
    ASSERT_TRUE(LoadProfile(profile, next));
    EXPECT_TRUE(next.MdmInit.isEmpty()) << "an empty text stays empty, it does not fall back to the default";
    EXPECT_EQ(next.MdmDial.toStdString(), "ATDT");
}

} // namespace
