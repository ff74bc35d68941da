// The main window: its five buttons where template 1000 puts them, the start and exit orders,
// the saved window position, the system-menu item and the product information box.
#include "core/profile.h"
#include "ui/callentry_alerts.h"
#include "ui/main_dialog.h"
#include "ui/product_info_dialog.h"
#include "ui/window_position.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace telyx;
using namespace telyx::ui;

namespace {

class MainDialogTest : public ::testing::Test {
protected:
    QString profilePath() const { return dir.filePath(QStringLiteral("krdx.INI")); }
    AppContext context(AppHooks hooks = {}) { return AppContext{profilePath(), settings, std::move(hooks)}; }

    // Runs the dialog modally and presses its Exit button once it shows.
    int runAndExit(MainDialog& dialog)
    {
        QTimer::singleShot(0, &dialog,
                           [&dialog] { QTest::mouseClick(dialog.button(MainDialog::kIdExit), Qt::LeftButton); });
        return dialog.exec();
    }

    QTemporaryDir dir;
    Settings settings;
};

// Runs action while a modal dialog of type T is open, on that dialog.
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

} // namespace

TEST_F(MainDialogTest, ShowsItsFiveButtonsAsTemplate1000LaysThemOut)
{
    MainDialog dialog(context());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const DialogUnits& units = dialog.units();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "KRDX");
    // 50 units wide with 46-unit buttons: "Outbound..." needs that much with today's button
    // margins (template_fit_uitest checks every text).
    EXPECT_EQ(dialog.size(), units.toPixels(50, 80));

    struct Button {
        int id;
        const char* text;
        int x, y, cx, cy;
    };
    const Button buttons[] = {
        {1002, "&Outbound...", 2, 64, 46, 14},
        {1001, "&Incoming...", 2, 48, 46, 14},
        {1003, "&Report...", 2, 32, 46, 14},
        {1004, "&Settings...", 2, 16, 46, 14},
        {2, "E&xit", 2, 0, 46, 14},
    };
    const QList<QPushButton*> all = dialog.findChildren<QPushButton*>();
    EXPECT_EQ(all.size(), 5);
    int previousTop = -1;
    for (const Button& expected : buttons) {
        SCOPED_TRACE(expected.text);
        QPushButton* button = dialog.button(expected.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text().toStdString(), expected.text);
        EXPECT_EQ(button->geometry(), units.toPixelRect(expected.x, expected.y, expected.cx, expected.cy, 80));
        EXPECT_TRUE(button->isVisible());
        // Top to bottom in the order Outbound, Incoming, Report, Settings, Exit; the Exit
        // button sits on the bottom edge of the window.
        EXPECT_GT(button->geometry().top(), previousTop);
        previousTop = button->geometry().top();
    }
    EXPECT_EQ(dialog.button(2)->geometry().bottom(), dialog.height() - 1);
}

TEST_F(MainDialogTest, FirstStartPlacesTheWindowByTheTemplateAndClearsPositions)
{
    settings.RptPos.cx = 99; // left over from an earlier run in this process
    MainDialog dialog(context());
    EXPECT_EQ(settings.RptPos, Swp{});
    EXPECT_EQ(settings.WinPos, Swp{});
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const DialogUnits& units = dialog.units();
    EXPECT_EQ(dialog.pos().x(), screen.left() + units.toPixelsX(11));
    EXPECT_EQ(dialog.frameGeometry().bottom(), screen.bottom() - units.toPixelsY(5));
    EXPECT_EQ(dialog.windowIconText().toStdString(), "Tamrix Phone Logging");
}

TEST_F(MainDialogTest, ClosingWritesTheProfileAndTheNextStartOpensAtThatPlace)
{
    ASSERT_FALSE(QFile::exists(profilePath()));
    QPoint placed;
    {
        MainDialog dialog(context());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.move(317, 211);
        placed = dialog.frameGeometry().topLeft();
        EXPECT_EQ(runAndExit(dialog), 1);
        EXPECT_TRUE(dialog.windowIconText().isEmpty()); // task-list entry removed
    }
    ASSERT_TRUE(QFile::exists(profilePath()));
    QSettings raw(profilePath(), QSettings::IniFormat);
    const QByteArray winPos = raw.value(QStringLiteral("Tamrix.Telyx/WinPos")).toByteArray();
    ASSERT_EQ(winPos.size(), 36);
    Swp saved;
    ASSERT_TRUE(SwpFromBytes(winPos, saved));
    EXPECT_EQ(saved.x, 317);
    EXPECT_NE(saved.cx, 0);
    EXPECT_FALSE(raw.contains(QStringLiteral("Tamrix.Telyx/RptPos"))); // the report was never opened
    EXPECT_TRUE(raw.contains(QStringLiteral("Tamrix.Telyx/RptOpts")));

    Settings next;
    MainDialog again(AppContext{profilePath(), next, {}});
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.frameGeometry().topLeft(), placed);
    EXPECT_EQ(next.WinPos, saved);
}

TEST_F(MainDialogTest, StartReadsTheProfileBeforeTheMacrosAndExitStoresThePositionFirst)
{
    {
        Settings stored;
        stored.Macros = QStringLiteral("from-profile.Mac");
        ASSERT_TRUE(SaveProfile(profilePath(), stored));
    }
    std::vector<std::string> steps;
    AppHooks hooks;
    hooks.loadMacros = [&](const Settings& s) {
        // The profile has been read before the macro list.
        steps.push_back("load macros " + s.Macros.toStdString());
    };
    hooks.saveMacros = [&](const Settings& s) {
        // The position is stored first; the profile is written after the macro list.
        steps.push_back(s.WinPos.cx != 0 ? "save macros after position" : "save macros without position");
        Settings onDisk;
        LoadProfile(profilePath(), onDisk);
        steps.push_back(onDisk.WinPos.cx != 0 ? "profile already written" : "profile not yet written");
    };
    MainDialog dialog(context(hooks));
    EXPECT_EQ(runAndExit(dialog), 1);
    const std::vector<std::string> expected = {"load macros from-profile.Mac", "save macros after position",
                                               "profile not yet written"};
    EXPECT_EQ(steps, expected);
    Settings onDisk;
    ASSERT_TRUE(LoadProfile(profilePath(), onDisk));
    EXPECT_NE(onDisk.WinPos.cx, 0);
    EXPECT_EQ(onDisk.Macros.toStdString(), "from-profile.Mac");
}

// A profile that cannot be read is moved aside with a message naming both files, and the
// exit saves a good profile in its place.
TEST_F(MainDialogTest, DamagedProfileIsMovedAsideWithAMessageAndReplacedAtExit)
{
    struct Recording final : CallAlerts {
        void message(QWidget*, const QString& title, const QString& text, AlertIcon icon) override
        {
            messages.push_back({title, text, icon});
        }
        void warningAlarm() override { }
        struct Message {
            QString title;
            QString text;
            AlertIcon icon;
        };
        std::vector<Message> messages;
    } alerts;
    setCallAlerts(&alerts);
    {
        QFile damaged(profilePath());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("[Tamrix.Telyx\r\nDevice=/dev/ttyS1\r\n");
    }
    MainDialog dialog(context());
    EXPECT_EQ(runAndExit(dialog), 1);
    setCallAlerts(nullptr);

    ASSERT_EQ(alerts.messages.size(), 1u);
    EXPECT_EQ(alerts.messages[0].title.toStdString(), "KRDX");
    EXPECT_TRUE(alerts.messages[0].text.contains(profilePath() + QStringLiteral(".bad")))
        << alerts.messages[0].text.toStdString();
    EXPECT_EQ(alerts.messages[0].icon, AlertIcon::Exclamation);
    EXPECT_TRUE(QFile::exists(profilePath() + QStringLiteral(".bad")));
    Settings onDisk;
    ASSERT_TRUE(LoadProfile(profilePath(), onDisk));
    EXPECT_NE(onDisk.WinPos.cx, 0) << "the exit saved the profile";
}

TEST_F(MainDialogTest, EscAndTheCloseBoxExitLikeTheExitButton)
{
    for (bool viaEsc : {true, false}) {
        SCOPED_TRACE(viaEsc ? "Esc" : "close box");
        QFile::remove(profilePath());
        MainDialog dialog(context());
        QTimer::singleShot(0, &dialog, [&dialog, viaEsc] {
            if (viaEsc)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        });
        EXPECT_EQ(dialog.exec(), 1);
        EXPECT_TRUE(QFile::exists(profilePath()));
    }
}

TEST_F(MainDialogTest, ButtonsRunTheirHandlersAndDoNothingWithoutOne)
{
    MainDialog dialog(context());
    std::vector<int> ran;
    dialog.setCommandHandler(MainDialog::kIdIncoming, [&](MainDialog&) { ran.push_back(1001); });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.button(MainDialog::kIdIncoming), Qt::LeftButton);
    for (int id : {MainDialog::kIdOutbound, MainDialog::kIdReport, MainDialog::kIdSettings})
        QTest::mouseClick(dialog.button(id), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(ran, std::vector<int>{1001});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(QFile::exists(profilePath()));
}

TEST_F(MainDialogTest, SystemMenuOpensTheProductInformationBox)
{
    MainDialog dialog(context());
    const QList<QAction*> items = dialog.systemMenu()->actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_TRUE(items.at(items.size() - 2)->isSeparator());
    QAction* productInfo = items.last();
    EXPECT_EQ(productInfo->text().toStdString(), "&Product information");
    EXPECT_EQ(productInfo->data().toInt(), 1005);

    bool sawBox = false;
    whenModalOpens<ProductInfoDialog>([&](ProductInfoDialog* box) {
        sawBox = true;
        EXPECT_EQ(box->windowTitle().toStdString(), "Tamrix Zelvane");
        EXPECT_EQ(box->controlText(ProductInfoDialog::kIdInfoLine).toStdString(), "");
        EXPECT_FALSE(box->controlAs<QLabel>(ProductInfoDialog::kIdBitmap)->pixmap().isNull());
        EXPECT_EQ(box->size(), box->units().toPixels(207, 89));
        EXPECT_EQ(box->button(1)->geometry(), box->units().toPixelRect(84, 4, 40, 14, 89));
        QTest::mouseClick(box->button(1), Qt::LeftButton);
    });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    productInfo->trigger();
    EXPECT_TRUE(sawBox);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(WindowPositionTest, RecordsMeasureFromTheBottomLeftOfTheDesktop)
{
    QWidget window;
    window.setGeometry(100, 50, 200, 120);
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const Swp pos = QueryWindowPos(&window);
    EXPECT_EQ(pos.x, window.frameGeometry().x());
    EXPECT_EQ(pos.y, desktop.bottom() + 1 - window.frameGeometry().bottom() - 1);
    EXPECT_EQ(pos.cx, window.frameGeometry().width());
    EXPECT_EQ(pos.cy, window.frameGeometry().height());

    QWidget other;
    other.resize(200, 120);
    EXPECT_TRUE(MoveWindowTo(&other, pos));
    EXPECT_EQ(other.frameGeometry().topLeft(), window.frameGeometry().topLeft());

    // A place entirely off the desktop is not used.
    Swp gone = pos;
    gone.x = desktop.right() + 500;
    EXPECT_FALSE(MoveWindowTo(&other, gone));
    EXPECT_EQ(other.frameGeometry().topLeft(), window.frameGeometry().topLeft());

    Swp sized{0, 300, 400, 10, 20, 0, 0, 0, 0};
    QWidget report;
    EXPECT_TRUE(SetWindowRect(&report, sized));
    EXPECT_EQ(QueryWindowPos(&report), sized);
}
