#include "kxwinutl/dialog.h"
#include "kxwinutl/qt/window_id.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QImage>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(TitleHelpers, TitlesAreCutToSixtyCharacters)
{
    QWidget w;
    const std::string eighty(80, 'x');
    UtilSetWindowTitle(&w, eighty.c_str());
    EXPECT_EQ(w.windowTitle().size(), 60);

    UtilSetDlgTaskTitle(&w, std::string(40, 'a').c_str(), std::string(40, 'b').c_str());
    EXPECT_EQ(w.windowTitle().size(), 60);
    EXPECT_TRUE(w.windowTitle().startsWith(QString(40, 'a') + " - "));

    UtilSetDlgTaskTitle(&w, nullptr, "only");
    EXPECT_EQ(w.windowTitle().toStdString(), "only");
    UtilSetDlgTaskTitle(&w, nullptr, nullptr);
    EXPECT_TRUE(w.windowTitle().isEmpty());
}

TEST(DateTimeHelpers, RoundTripKeepsDateAndTimeAndLeavesOtherFieldsAlone)
{
    const DATETIME in{23, 59, 58, 0, 31, 12, 1996, 0, 2};
    CDATE d{};
    CTIME t{};
    t.ucReserved = 0x5a;
    UtilDateTime2CDATE(&d, &in);
    UtilDateTime2CTIME(&t, &in);
    EXPECT_EQ(t.ucReserved, 0x5a);
    DATETIME out{};
    out.hundredths = 77;
    out.weekday = 5;
    UtilCDATETIME2DateTime(&d, &t, &out);
    EXPECT_EQ(out.hours, 23);
    EXPECT_EQ(out.minutes, 59);
    EXPECT_EQ(out.seconds, 58);
    EXPECT_EQ(out.day, 31);
    EXPECT_EQ(out.month, 12);
    EXPECT_EQ(out.year, 1996);
    EXPECT_EQ(out.hundredths, 77);
    EXPECT_EQ(out.weekday, 5);
}

TEST(ControlHelpers, EntryFieldAndComboBoxAreFoundByIdAndInitialised)
{
    QDialog dlg;
    auto* entry = new QLineEdit(&dlg);
    kxwinutl::setWindowId(entry, 3001);
    auto* combo = new QComboBox(&dlg);
    kxwinutl::setWindowId(combo, 3002);

    EXPECT_EQ(UtilEntryFieldInit(&dlg, 3001, 5, "abcdefgh"), 1u);
    EXPECT_EQ(entry->maxLength(), 5);
    EXPECT_EQ(entry->text().toStdString(), "abcde");
    EXPECT_EQ(UtilEntryFieldInit(&dlg, 9999, 5, "x"), 0u) << "no such control";

    const char* texts[] = {"one", "two", "three"};
    EXPECT_EQ(UtilComboBoxInit(&dlg, 3002, texts, 3, -1), 3u);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->count(), 3);
}

TEST(MenuHelpers, CascadeGetsItsDefaultItem)
{
    QMenu menu;
    QMenu* sub = menu.addMenu("Delete");
    sub->menuAction()->setProperty("kxWindowId", 8015);
    QAction* dflt = sub->addAction("This entry");
    dflt->setProperty("kxWindowId", 8016);
    sub->addAction("All")->setProperty("kxWindowId", 8017);
    EXPECT_EQ(UtilSetCascade(&menu, 8015, 8016), 1u);
    EXPECT_EQ(sub->defaultAction(), dflt);
    EXPECT_TRUE(dflt->isChecked());
    EXPECT_EQ(UtilSetCascade(&menu, 8015, 1234), 0u);
}

TEST(TalkingControls, StatusShowsTheTextAndIsNotRewrittenWhenItAlreadyShowsIt)
{
    QWidget dlg;
    auto* button = new QWidget(&dlg);
    kxwinutl::setWindowId(button, 10);
    auto* status = new QLineEdit(&dlg);
    kxwinutl::setWindowId(status, 20);
    int changes = 0;
    QObject::connect(status, &QLineEdit::textChanged, [&] { ++changes; });
    TalkingControl entries[] = {{&dlg, 10, "Dials the number", &dlg, 20, nullptr}};
    EXPECT_EQ(UtilSetTalkingControls(1, entries), 1u);

    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &move);
    EXPECT_EQ(status->text().toStdString(), "Dials the number");
    QApplication::sendEvent(button, &move);
    EXPECT_EQ(changes, 1);
}

TEST(BevelFrame, BandsAreDrawnInTheirColours)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const RECTL r{10, 10, 30, 30};
    EXPECT_EQ(UtilDrawBevelFrame(&painter, &r, 4, 4, 0xff0000, 0x0000ff), 1u);
    painter.end();
    // Bottom-left origin: the left band is at x 6..9, the bottom band at y 6..9 from below.
    EXPECT_EQ(image.pixelColor(7, 39 - 20), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(20, 39 - 7), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(20, 39 - 20), QColor(255, 255, 255));
}

} // namespace
