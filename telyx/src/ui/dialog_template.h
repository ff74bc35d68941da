// Dialog templates: each dialog of the program is a table of data, the way its layout is
// written down, and the code that turns such a table into Qt widgets.
//
// A template gives the dialog's id, frame title, border and size, and one row per control:
// id, kind, text, position, size and styles. Positions and sizes are in dialog units, with
// x and y measured from the BOTTOM-LEFT corner of the dialog's client area (y grows upwards).
// One horizontal unit is a quarter of the dialog font's average character width, one vertical
// unit an eighth of its character cell (the text's height and a pixel of frame line above and
// below it, which an entry field needs), so a dialog keeps its proportions with any font. The
// base units keep their fractions: a font 7.4 pixels wide on average is not taken as 7.
// DialogUnits converts units to pixels; TemplateDialog (template_dialog.h) builds a dialog.
//
// Texts use '~' before the mnemonic letter ("E~xit"); it becomes Qt's '&'. A control id of
// kNoId marks a control that no code refers to (labels, group boxes); every other control is
// found by its id with TemplateDialog::control(id), and carries the id as the window id that
// the window-helper library's id look-ups read.
//
// Writing a dialog:
//
//     constexpr ControlTemplate kControls[] = {
//         {1,    ControlKind::PushButton, "~OK",     6, 4, 40, 14, style::kDefault},
//         {2,    ControlKind::PushButton, "Cancel", 49, 4, 40, 14},
//         {kNoId, ControlKind::StaticText, "Name:",  4, 36, 33, 8, style::kRightAligned},
//         {6001, ControlKind::EntryField, "",       45, 37, 134, 6},
//     };
//     constexpr DialogTemplate kTemplate{6000, "Add Macro", FrameBorder::Dialog,
//                                        12, 19, 189, 51, kControls};
//
//     class AddMacroDialog : public TemplateDialog {
//         AddMacroDialog(QWidget* owner) : TemplateDialog(kTemplate, owner) {}
//         void onCommand(int id) override { ... }   // push buttons, system-menu items
//     };
//
// Control kinds and what each becomes:
//   PushButton     QPushButton; kDefault makes it the default button, kNoPointerFocus keeps
//                  the focus where it is when clicked.
//   StaticText     QLabel; kCentered / kRightAligned; a '~' mnemonic moves the focus to the
//                  next control of the table that takes the focus.
//   GroupBox       QGroupBox drawn behind the controls placed on it (they stay its siblings).
//   EntryField     QLineEdit; kReadOnly, kCentered / kRightAligned. The rectangle is the text
//                  area: the field's border lies outside it (kEntryMarginX/Y units each side).
//   MultiLineEdit  QPlainTextEdit; kWordWrap, kVScroll, kHScroll, kReadOnly.
//   CheckBox       QCheckBox, checked and cleared by the user (an "auto" check box).
//   RadioButton    QRadioButton. Radio buttons that follow each other in the table form one
//                  exclusive group; kGroup starts a new group, so does any other control.
//   ListBox        QListWidget; kMultipleSelection allows several selected items.
//   ComboBox       QComboBox; editable unless kDropDownList.
//   SpinButton     QSpinBox.
//   Container      the window-helper library's container (kxwinutl::ContainerWidget), whose
//                  window handle the Cn calls take; setContainerFactory can replace it.
//   Bitmap         QLabel showing a picture set later with TemplateDialog::setBitmap.
// Every control kind also takes kHidden and kDisabled.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <span>

class QWidget;

namespace telyx::ui {

inline constexpr int kNoId = -1;

enum class ControlKind {
    PushButton,
    StaticText,
    GroupBox,
    EntryField,
    MultiLineEdit,
    CheckBox,
    RadioButton,
    ListBox,
    ComboBox,
    SpinButton,
    Container,
    Bitmap,
};

namespace style {
inline constexpr uint32_t kDefault = 1u << 0;            // default push button (Enter presses it)
inline constexpr uint32_t kNoPointerFocus = 1u << 1;     // push button keeps focus off when clicked
inline constexpr uint32_t kGroup = 1u << 2;              // starts a new group of radio buttons
inline constexpr uint32_t kCentered = 1u << 3;           // text centred
inline constexpr uint32_t kRightAligned = 1u << 4;       // text right-aligned
inline constexpr uint32_t kReadOnly = 1u << 5;           // entry field or editor not editable
inline constexpr uint32_t kWordWrap = 1u << 6;           // editor wraps at the window edge
inline constexpr uint32_t kVScroll = 1u << 7;            // editor has a vertical scroll bar
inline constexpr uint32_t kHScroll = 1u << 8;            // editor has a horizontal scroll bar
inline constexpr uint32_t kHidden = 1u << 9;             // created hidden
inline constexpr uint32_t kDisabled = 1u << 10;          // created disabled
inline constexpr uint32_t kDropDownList = 1u << 11;      // combo box: choose from the list only
inline constexpr uint32_t kMultipleSelection = 1u << 12; // list box: several items selectable
} // namespace style

// Entry fields are drawn with their border outside the given text rectangle, by this many
// dialog units on each side.
// One unit each way: a field 6 units high is then one character cell, its frame included, and
// fields stacked 10 units apart keep a gap between their frames.
inline constexpr int kEntryMarginX = 1;
inline constexpr int kEntryMarginY = 1;

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, cx, cy; // dialog units, from the bottom-left of the client area
    uint32_t styles = 0;
};

enum class FrameBorder {
    Dialog, // fixed size
    Sizing, // the user may resize the window
};

struct DialogTemplate {
    int id;
    const char* title;
    FrameBorder border;
    int x, y, cx, cy; // client area; x, y from the bottom-left of the owner (or of the screen)
    std::span<const ControlTemplate> controls;
};

// Converts dialog units to pixels for one font.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    // Base units in pixels: the average character width and the character cell's height.
    DialogUnits(double charWidth, double charHeight);

    double charWidth() const { return charWidth_; }
    double charHeight() const { return charHeight_; }

    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    QSize toPixels(int cx, int cy) const;

    // A rectangle given in units from the bottom-left of an area dialogCy units high, in
    // pixels from that area's top-left. Edges are converted, not sizes, so controls that
    // touch in units touch in pixels.
    QRect toPixelRect(int x, int y, int cx, int cy, int dialogCy) const;

    // The pixel rectangle a control of the template takes, margins included.
    QRect controlRect(const ControlTemplate& control, int dialogCy) const;

private:
    double charWidth_;
    double charHeight_;
};

// Turns the template mnemonic marker '~' into Qt's '&' (and a literal '&' into "&&").
QString mnemonicText(const char* templateText);

// Makes the widgets of the Container kind; null restores the library's container.
using ContainerFactory = std::function<QWidget*(QWidget* parent)>;
void setContainerFactory(ContainerFactory factory);
QWidget* createContainerControl(QWidget* parent);

} // namespace telyx::ui
