// Every dialog template of the program, built with DejaVu Sans at the sizes a desktop uses:
// each control's text must fit the room its widget leaves for text (measured with the
// dialog's font and the style's own margins), and controls must not run into each other.
#include "ui/dialog_templates.h"
#include "ui/template_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QImage>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <gtest/gtest.h>

#include <sstream>

using namespace telyx::ui;

namespace {

// Texts a control shows at run time besides its template text: the widest of each kind.
struct RuntimeText {
    int templateId;
    int controlId;
    const char* text;
};

constexpr RuntimeText kRuntimeTexts[] = {
    {7000, 7005, "To:"},
    {7000, 7009, "~Edit"},
    {7000, 7001, "12/31/2026"}, // date, the widest form
    {7000, 7002, "12:59p"},     // start and end times, the 12-hour clock being the wider
    {7000, 7003, "12:59p"},
    {7000, 7004, "23:59:59"}, // duration
    {1007, 8210, "Printing: 9999"},
};

// The room a widget leaves for its text, in its own coordinates.
QRect textRoom(QWidget* widget)
{
    QStyle* style = widget->style();
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        if (button->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        const QRect contents = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // The style pads the text by half its button margin on each side.
        const int pad = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) / 2;
        return contents.adjusted(pad, 0, -pad, 0);
    }
    if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(widget);
        option.rect = widget->rect();
        option.text = static_cast<QAbstractButton*>(widget)->text();
        const auto element =
            qobject_cast<QCheckBox*>(widget) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
        return style->subElementRect(element, &option, widget);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        option.state |= QStyle::State_Sunken;
        const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        // A line edit clips its text to the contents less the text margins, and keeps 2
        // pixels each side free of text.
        return contents.marginsRemoved(edit->textMargins()).adjusted(2, 0, -2, 0);
    }
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        // The title sits on the frame line, indented, with a little air either side.
        return box->rect().adjusted(9, 0, -9, 0);
    }
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->contentsRect();
    return widget->rect();
}

// The size the text needs, mnemonic markers left out.
QSize textSize(QWidget* widget, const QString& text)
{
    return QFontMetrics(widget->font()).size(Qt::TextShowMnemonic, text);
}

// What a control shows as text: the template text with Qt's mnemonic marker.
QString shownText(const ControlTemplate& row) { return mnemonicText(row.text); }

std::string describe(const DialogTemplate& t, const ControlTemplate& row, const QString& text)
{
    std::ostringstream out;
    out << "template " << t.id << " control " << row.id << " \"" << text.toStdString() << "\"";
    return out.str();
}

// Checks one text in one control; returns a line for each way it is cut.
void checkFit(const DialogTemplate& t, const ControlTemplate& row, QWidget* widget, const QString& text,
              std::vector<std::string>& faults)
{
    const QRect room = textRoom(widget);
    const QSize need = textSize(widget, text);
    // An entry field's height is checked against the font's line height (checkEntryHeight).
    const bool tooHigh = !qobject_cast<QLineEdit*>(widget) && need.height() > room.height();
    if (need.width() > room.width() || tooHigh) {
        std::ostringstream out;
        out << describe(t, row, text) << " needs " << need.width() << "x" << need.height() << " px, has "
            << room.width() << "x" << room.height();
        faults.push_back(out.str());
    }
}

// An entry field must be tall enough for its text whatever it holds.
void checkEntryHeight(const DialogTemplate& t, const ControlTemplate& row, QLineEdit* edit,
                      std::vector<std::string>& faults)
{
    const int need = edit->fontMetrics().height();
    const int room = textRoom(edit).height();
    if (need > room) {
        std::ostringstream out;
        out << describe(t, row, {}) << " entry text needs " << need << " px high, has " << room;
        faults.push_back(out.str());
    }
}

std::vector<std::string> clippedTexts(const DialogTemplate& t)
{
    TemplateDialog dialog(t, nullptr);
    std::vector<std::string> faults;
    for (size_t i = 0; i < t.controls.size(); ++i) {
        const ControlTemplate& row = t.controls[i];
        QWidget* widget = dialog.controlOfRow(i);
        if (!widget)
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            checkEntryHeight(t, row, edit, faults);
        if (row.text && *row.text)
            checkFit(t, row, widget, shownText(row), faults);
        for (const RuntimeText& extra : kRuntimeTexts)
            if (extra.templateId == t.id && extra.controlId == row.id && row.id != kNoId)
                checkFit(t, row, widget, mnemonicText(extra.text), faults);
    }
    return faults;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// Rectangles of two controls that may not share a pixel: anything but a group box with what
// lies on it.
bool mayOverlap(const ControlTemplate& a, const ControlTemplate& b)
{
    return a.kind == ControlKind::GroupBox || b.kind == ControlKind::GroupBox;
}

std::vector<std::string> overlappingControls(const DialogTemplate& t)
{
    TemplateDialog dialog(t, nullptr);
    std::vector<std::string> faults;
    for (size_t i = 0; i < t.controls.size(); ++i) {
        for (size_t j = i + 1; j < t.controls.size(); ++j) {
            const ControlTemplate& a = t.controls[i];
            const ControlTemplate& b = t.controls[j];
            if (mayOverlap(a, b))
                continue;
            QRect first = dialog.controlOfRow(i)->geometry();
            const QRect second = dialog.controlOfRow(j)->geometry();
            // Entry fields draw a frame on their edge: two of them may not even touch.
            if (a.kind == ControlKind::EntryField && b.kind == ControlKind::EntryField)
                first.adjust(-1, -1, 1, 1);
            if (first.intersects(second)) {
                std::ostringstream out;
                out << "template " << t.id << ": rows " << i << " and " << j << " (\"" << (a.text ? a.text : "")
                    << "\", \"" << (b.text ? b.text : "") << "\") overlap";
                faults.push_back(out.str());
            }
        }
    }
    return faults;
}

// The frame of a group box as drawn: the outermost rows and columns that differ from the
// box's background, looked for away from the title (which is at the top left).
QRect drawnFrame(QWidget* box)
{
    const QImage image = box->grab().toImage();
    const int w = image.width();
    const int h = image.height();
    const QRgb background = image.pixel(w / 2, h / 2);
    const auto differs = [&](int x, int y) { return image.pixel(x, y) != background; };
    const int column = w - 12;
    int top = 0;
    while (top < h - 1 && !differs(column, top))
        ++top;
    int bottom = h - 1;
    while (bottom > 0 && !differs(column, bottom))
        --bottom;
    const int row = (top + bottom) / 2;
    int left = 0;
    while (left < w - 1 && !differs(left, row))
        ++left;
    int right = w - 1;
    while (right > 0 && !differs(right, row))
        --right;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Group boxes: the frame lines enclose every control placed on the box.
std::vector<std::string> controlsOutsideTheirFrame(const DialogTemplate& t)
{
    TemplateDialog dialog(t, nullptr);
    std::vector<std::string> faults;
    for (size_t g = 0; g < t.controls.size(); ++g) {
        if (t.controls[g].kind != ControlKind::GroupBox)
            continue;
        QWidget* box = dialog.controlOfRow(g);
        const QRect frame = drawnFrame(box).translated(box->pos());
        // The box's top edge is the top of its title, and the frame line runs through the
        // title's text, not below it.
        if (frame.top() - box->y() >= box->fontMetrics().height()) {
            std::ostringstream out;
            out << "template " << t.id << ": the frame of \"" << t.controls[g].text << "\" starts "
                << frame.top() - box->y() << " px below the box's top, under its title";
            faults.push_back(out.str());
        }
        for (size_t i = 0; i < t.controls.size(); ++i) {
            if (i == g || t.controls[i].kind == ControlKind::GroupBox)
                continue;
            const QRect r = dialog.controlOfRow(i)->geometry();
            if (!box->geometry().intersects(r))
                continue;
            if (r.top() <= frame.top() || r.bottom() >= frame.bottom() || r.left() <= frame.left() ||
                r.right() >= frame.right()) {
                std::ostringstream out;
                out << "template " << t.id << ": \"" << (t.controls[i].text ? t.controls[i].text : "") << "\" (row "
                    << i << ", top " << r.top() << ") crosses the frame of \"" << t.controls[g].text << "\" (top "
                    << frame.top() << ")";
                faults.push_back(out.str());
            }
        }
    }
    return faults;
}

class TemplateFitTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
            GTEST_SKIP() << "DejaVu Sans is not installed";
        saved_ = QApplication::font();
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(GetParam());
        QApplication::setFont(font);
    }
    void TearDown() override { QApplication::setFont(saved_); }

private:
    QFont saved_;
};

} // namespace

TEST(TemplateListTest, HoldsEveryTemplateOnce)
{
    const std::vector<const DialogTemplate*> all = AllDialogTemplates();
    std::vector<int> ids;
    for (const DialogTemplate* t : all)
        ids.push_back(t->id);
    EXPECT_EQ(ids, (std::vector<int>{1000, 1006, 1007, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 8100, 8300}));
}

TEST_P(TemplateFitTest, EveryControlTextFitsItsBox)
{
    std::vector<std::string> faults;
    for (const DialogTemplate* t : AllDialogTemplates()) {
        const std::vector<std::string> more = clippedTexts(*t);
        faults.insert(faults.end(), more.begin(), more.end());
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_P(TemplateFitTest, ControlsDoNotRunIntoEachOther)
{
    std::vector<std::string> faults;
    for (const DialogTemplate* t : AllDialogTemplates()) {
        const std::vector<std::string> more = overlappingControls(*t);
        faults.insert(faults.end(), more.begin(), more.end());
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_P(TemplateFitTest, GroupBoxFramesHoldTheirControls)
{
    std::vector<std::string> faults;
    for (const DialogTemplate* t : AllDialogTemplates()) {
        const std::vector<std::string> more = controlsOutsideTheirFrame(*t);
        faults.insert(faults.end(), more.begin(), more.end());
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

// 9 points is the smallest desktop default, 10 and 11 the usual ones.
INSTANTIATE_TEST_SUITE_P(DejaVuSans, TemplateFitTest, ::testing::Values(9, 10, 11),
                         [](const auto& info) { return std::to_string(info.param) + "pt"; });
