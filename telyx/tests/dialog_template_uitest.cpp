// The dialog-template mechanism: unit conversion, control creation and lookup by id, radio
// groups, mnemonics, and the command routing every dialog of the program relies on.
#include "ui/dialog_templates.h"
#include "ui/template_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <kxwinutl/qt/container_widget.h>
#include <kxwinutl/qt/window_id.h>

using namespace telyx::ui;

namespace {

constexpr ControlTemplate kControls[] = {
    {1, ControlKind::PushButton, "~OK", 6, 4, 40, 14, style::kDefault},
    {2, ControlKind::PushButton, "Cancel", 49, 4, 40, 14},
    {77, ControlKind::PushButton, "~Other", 92, 4, 40, 14, style::kNoPointerFocus},
    {kNoId, ControlKind::GroupBox, "Merge", 6, 60, 100, 40},
    {101, ControlKind::RadioButton, "~First", 10, 84, 80, 10},
    {102, ControlKind::RadioButton, "Second", 10, 72, 80, 10},
    {103, ControlKind::RadioButton, "Third", 10, 62, 40, 10, style::kGroup},
    {104, ControlKind::RadioButton, "Fourth", 52, 62, 40, 10},
    {kNoId, ControlKind::StaticText, "~Name:", 110, 90, 30, 8, style::kRightAligned},
    {201, ControlKind::EntryField, "", 145, 91, 60, 6, style::kCentered},
    {202, ControlKind::EntryField, "fixed", 145, 81, 60, 6, style::kReadOnly},
    {203, ControlKind::MultiLineEdit, "", 110, 24, 95, 50, style::kWordWrap | style::kVScroll},
    {204, ControlKind::CheckBox, "Call~back", 140, 4, 60, 8, style::kHidden},
    {205, ControlKind::StaticText, "a & b", 6, 24, 80, 8, style::kCentered},
    {206, ControlKind::Container, "", 6, 4, 0, 0},
};
constexpr DialogTemplate kTemplate{9999, "Template Test", FrameBorder::Dialog, 12, 6, 210, 100, kControls};

class RecordingDialog : public TemplateDialog {
public:
    using TemplateDialog::TemplateDialog;
    std::vector<int> commands;

protected:
    void onCommand(int id) override
    {
        commands.push_back(id);
        TemplateDialog::onCommand(id);
    }
};

} // namespace

TEST(DialogUnitsTest, ConvertsEdgesFromTheBottomLeft)
{
    const DialogUnits units(8, 16); // 2 pixels per horizontal unit, 2 per vertical unit
    EXPECT_EQ(units.toPixelsX(40), 80);
    EXPECT_EQ(units.toPixelsY(14), 28);
    // A control at the bottom of an 80-unit-high area ends at the area's bottom edge.
    EXPECT_EQ(units.toPixelRect(2, 0, 40, 14, 80), QRect(4, 132, 80, 28));
    // One at the top starts at pixel row 0.
    EXPECT_EQ(units.toPixelRect(2, 66, 40, 14, 80), QRect(4, 0, 80, 28));
}

TEST(DialogUnitsTest, ControlsThatTouchInUnitsTouchInPixels)
{
    const DialogUnits units(7, 17); // rounding is not exact at these base units
    const QRect lower = units.toPixelRect(2, 48, 40, 14, 80);
    const QRect upper = units.toPixelRect(2, 62, 40, 14, 80);
    EXPECT_EQ(upper.bottom() + 1, lower.top());
}

TEST(DialogUnitsTest, BaseUnitsKeepTheirFractions)
{
    // A font 7.4 pixels wide on average: 40 units are 74 pixels, not the 70 that a width
    // taken as 7 would give.
    const DialogUnits units(7.4, 17.5);
    EXPECT_EQ(units.toPixelsX(40), 74);
    EXPECT_EQ(units.toPixelsX(55), 102);
    EXPECT_EQ(units.toPixelsY(80), 175);
}

TEST(DialogUnitsTest, TheVerticalUnitIsAnEighthOfTheCharacterCell)
{
    // The cell is the text's height with a frame line above and below, so an entry field one
    // cell high holds a line of text inside its frame.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    const DialogUnits units(font);
    EXPECT_EQ(units.charHeight(), QFontMetrics(font).height() + 2);
    const ControlTemplate field{5, ControlKind::EntryField, "", 10, 10, 20, 6};
    EXPECT_EQ(units.controlRect(field, 100).height(), QFontMetrics(font).height() + 2);
}

TEST(DialogUnitsTest, EntryFieldBorderLiesOutsideItsTextRectangle)
{
    const DialogUnits units(8, 16);
    const ControlTemplate field{5, ControlKind::EntryField, "", 10, 10, 20, 6};
    const QRect text = units.toPixelRect(10, 10, 20, 6, 100);
    const QRect outer = units.controlRect(field, 100);
    EXPECT_TRUE(outer.contains(text));
    EXPECT_EQ(outer.height() - text.height(), units.toPixelsY(2 * kEntryMarginY));
    EXPECT_EQ(outer.width() - text.width(), units.toPixelsX(2 * kEntryMarginX));
}

TEST(MnemonicTextTest, TildeBecomesAmpersand)
{
    EXPECT_EQ(mnemonicText("E~xit").toStdString(), "E&xit");
    EXPECT_EQ(mnemonicText("Fish & ~Chips").toStdString(), "Fish && &Chips");
    EXPECT_EQ(mnemonicText(nullptr).toStdString(), "");
}

TEST(TemplateDialogTest, BuildsEveryControlAtItsTemplatePlace)
{
    TemplateDialog dialog(kTemplate, nullptr);
    const DialogUnits& units = dialog.units();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Template Test");
    EXPECT_EQ(dialog.size(), units.toPixels(210, 100));
    for (const ControlTemplate& row : kControls) {
        if (row.id == kNoId)
            continue;
        SCOPED_TRACE(row.id);
        QWidget* widget = dialog.control(row.id);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), units.controlRect(row, 100));
        // The window-helper library finds every control by its id too.
        EXPECT_EQ(kxwinutl::windowFromId(&dialog, static_cast<uint16_t>(row.id)), widget);
    }
    EXPECT_EQ(dialog.control(4242), nullptr);
    EXPECT_NE(dialog.controlAs<QPushButton>(1), nullptr);
    EXPECT_TRUE(dialog.button(1)->isDefault());
    EXPECT_FALSE(dialog.button(2)->isDefault());
    EXPECT_EQ(dialog.button(77)->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(dialog.controlAs<QRadioButton>(101)->text().toStdString(), "&First");
    EXPECT_TRUE(dialog.controlAs<QLineEdit>(202)->isReadOnly());
    EXPECT_TRUE(dialog.controlAs<QLineEdit>(201)->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(dialog.controlAs<QPlainTextEdit>(203)->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_TRUE(dialog.controlAs<QCheckBox>(204)->isHidden());
    // The container is the library's, so the Cn calls take its handle.
    EXPECT_NE(kxwinutl::containerFromHandle(dialog.control(206)), nullptr);
    // A label without a mnemonic shows '&' as it is.
    EXPECT_EQ(dialog.controlText(205).toStdString(), "a & b");
}

TEST(TemplateDialogTest, LabelMnemonicFocusesTheNextControl)
{
    TemplateDialog dialog(kTemplate, nullptr);
    QLabel* nameLabel = nullptr;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("&Name:"))
            nameLabel = label;
    ASSERT_NE(nameLabel, nullptr);
    EXPECT_EQ(nameLabel->buddy(), dialog.control(201));
    EXPECT_TRUE(nameLabel->alignment() & Qt::AlignRight);
}

TEST(TemplateDialogTest, RadioButtonsFormGroupsByTableOrder)
{
    TemplateDialog dialog(kTemplate, nullptr);
    EXPECT_EQ(dialog.checkedRadio(101), kNoId);
    dialog.checkRadio(102);
    dialog.checkRadio(104);
    EXPECT_EQ(dialog.checkedRadio(101), 102);
    EXPECT_EQ(dialog.checkedRadio(103), 104);
    dialog.checkRadio(101);
    EXPECT_FALSE(dialog.controlAs<QRadioButton>(102)->isChecked());
    EXPECT_TRUE(dialog.controlAs<QRadioButton>(104)->isChecked());
}

TEST(TemplateDialogTest, GroupBoxLiesBehindItsControls)
{
    TemplateDialog dialog(kTemplate, nullptr);
    auto* group = dialog.findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    const QObjectList& children = dialog.children();
    EXPECT_LT(children.indexOf(group), children.indexOf(dialog.control(101)));
}

TEST(TemplateDialogTest, OkEndsWithOneCancelAndEscWithZero)
{
    {
        RecordingDialog dialog(kTemplate, nullptr);
        QTimer::singleShot(0, &dialog, [&] { QTest::mouseClick(dialog.button(1), Qt::LeftButton); });
        EXPECT_EQ(dialog.exec(), 1);
        EXPECT_EQ(dialog.commands, std::vector<int>{1});
    }
    {
        RecordingDialog dialog(kTemplate, nullptr);
        QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        EXPECT_EQ(dialog.exec(), 0);
        EXPECT_EQ(dialog.commands, std::vector<int>{2});
    }
    {
        RecordingDialog dialog(kTemplate, nullptr);
        QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
        EXPECT_EQ(dialog.exec(), 0);
        EXPECT_EQ(dialog.commands, std::vector<int>{2});
    }
}

TEST(TemplateDialogTest, OtherButtonsAndSystemMenuItemsArriveAsCommands)
{
    RecordingDialog dialog(kTemplate, nullptr);
    dialog.appendSystemMenuSeparator();
    dialog.appendSystemMenuItem(1005, "~Product information");
    QAction* item = nullptr;
    for (QAction* action : dialog.systemMenu()->actions())
        if (action->data().toInt() == 1005)
            item = action;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().toStdString(), "&Product information");
    EXPECT_TRUE(dialog.systemMenu()->actions().at(dialog.systemMenu()->actions().size() - 2)->isSeparator());

    dialog.button(77)->click();
    item->trigger();
    EXPECT_EQ(dialog.commands, (std::vector<int>{77, 1005}));
    EXPECT_FALSE(dialog.isVisible());
}

TEST(TemplateDialogTest, ChildDialogOpensAtItsPlaceFromTheOwnersBottomLeft)
{
    QWidget owner;
    owner.setGeometry(200, 150, 400, 300);
    TemplateDialog dialog(kTemplate, &owner);
    const DialogUnits& units = dialog.units();
    const QRect frame = owner.frameGeometry();
    EXPECT_EQ(dialog.pos().x(), frame.left() + units.toPixelsX(12));
    EXPECT_EQ(dialog.pos().y() + dialog.height(), frame.bottom() + 1 - units.toPixelsY(6));
}

TEST(TemplateDialogTest, EveryDialogOpensOverItsOwner)
{
    QWidget owner;
    owner.setGeometry(300, 250, 100, 160);
    for (const DialogTemplate* t : AllDialogTemplates()) {
        SCOPED_TRACE(t->id);
        TemplateDialog dialog(*t, &owner);
        EXPECT_TRUE(dialog.frameGeometry().intersects(owner.frameGeometry()));
    }
}
