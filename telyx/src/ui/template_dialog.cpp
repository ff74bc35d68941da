#include "ui/template_dialog.h"

#include "ui/group_box.h"

#include <kxwinutl/qt/window_id.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QVariant>

#include <algorithm>
#include <cstring>

namespace telyx::ui {

namespace {

Qt::Alignment horizontalAlignment(uint32_t styles)
{
    if (styles & style::kCentered)
        return Qt::AlignHCenter;
    if (styles & style::kRightAligned)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

bool takesFocus(ControlKind kind)
{
    switch (kind) {
    case ControlKind::StaticText:
    case ControlKind::GroupBox:
    case ControlKind::Bitmap: return false;
    default: return true;
    }
}

bool hasMnemonic(const char* text) { return text && std::strchr(text, '~') != nullptr; }

// Plain text for widgets that show '&' literally.
QString plainText(const char* text) { return QString::fromUtf8(text ? text : ""); }

} // namespace

TemplateDialog::TemplateDialog(const DialogTemplate& dialogTemplate, QWidget* owner)
    : QDialog(owner), template_(dialogTemplate), units_(font())
{
    setWindowTitle(QString::fromUtf8(template_.title));
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowCloseButtonHint;
    if (template_.border == FrameBorder::Sizing)
        flags |= Qt::WindowMinMaxButtonsHint;
    setWindowFlags(flags);

    const QSize client = units_.toPixels(template_.cx, template_.cy);
    if (template_.border == FrameBorder::Dialog)
        setFixedSize(client);
    else
        resize(client);

    buildControls();
    setUpSystemMenu();
    placeOnScreen(owner);
}

TemplateDialog::~TemplateDialog() = default;

void TemplateDialog::buildControls()
{
    const auto& controls = template_.controls;
    std::vector<QWidget*>& widgets = byRow_;
    widgets.reserve(controls.size());
    for (const ControlTemplate& row : controls) {
        QWidget* widget = createControl(row);
        widget->setGeometry(units_.controlRect(row, template_.cy));
        if (row.styles & style::kHidden)
            widget->hide();
        if (row.styles & style::kDisabled)
            widget->setEnabled(false);
        if (row.id != kNoId) {
            widget->setObjectName(QStringLiteral("ctl%1").arg(row.id));
            kxwinutl::setWindowId(widget, static_cast<uint16_t>(row.id));
            byId_.insert(row.id, widget);
        }
        widgets.push_back(widget);
    }

    for (size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].kind == ControlKind::GroupBox)
            widgets[i]->lower();
        // A label's mnemonic moves the focus to the next control in the table that takes it.
        if (controls[i].kind != ControlKind::StaticText || !hasMnemonic(controls[i].text))
            continue;
        for (size_t j = i + 1; j < controls.size(); ++j) {
            if (takesFocus(controls[j].kind)) {
                static_cast<QLabel*>(widgets[i])->setBuddy(widgets[j]);
                break;
            }
        }
    }
}

QWidget* TemplateDialog::createControl(const ControlTemplate& row)
{
    const uint32_t styles = row.styles;
    if (row.kind != ControlKind::RadioButton || (styles & style::kGroup))
        openRadioGroup_ = nullptr;

    switch (row.kind) {
    case ControlKind::PushButton: {
        auto* button = new QPushButton(mnemonicText(row.text), this);
        button->setDefault(styles & style::kDefault);
        if (styles & style::kNoPointerFocus)
            button->setFocusPolicy(Qt::TabFocus);
        const int id = row.id;
        connect(button, &QPushButton::clicked, this, [this, id] { issueCommand(id); });
        return button;
    }
    case ControlKind::StaticText: {
        auto* label = new QLabel(this);
        if (hasMnemonic(row.text)) {
            label->setText(mnemonicText(row.text));
        } else {
            label->setTextFormat(Qt::PlainText);
            label->setText(plainText(row.text));
        }
        label->setAlignment(horizontalAlignment(styles) | Qt::AlignVCenter);
        return label;
    }
    case ControlKind::GroupBox: return new TemplateGroupBox(plainText(row.text), this);
    case ControlKind::EntryField: {
        auto* edit = new QLineEdit(plainText(row.text), this);
        edit->setReadOnly(styles & style::kReadOnly);
        edit->setAlignment(horizontalAlignment(styles) | Qt::AlignVCenter);
        return edit;
    }
    case ControlKind::MultiLineEdit: {
        auto* editor = new QPlainTextEdit(plainText(row.text), this);
        editor->setReadOnly(styles & style::kReadOnly);
        editor->setLineWrapMode((styles & style::kWordWrap) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        // A scroll bar the template asks for is always there, as the editor's frame is.
        editor->setVerticalScrollBarPolicy((styles & style::kVScroll) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        editor->setHorizontalScrollBarPolicy((styles & style::kHScroll) ? Qt::ScrollBarAlwaysOn
                                                                        : Qt::ScrollBarAlwaysOff);
        editor->setTabChangesFocus(true);
        return editor;
    }
    case ControlKind::CheckBox: return new QCheckBox(mnemonicText(row.text), this);
    case ControlKind::RadioButton: {
        auto* radio = new QRadioButton(mnemonicText(row.text), this);
        if (!openRadioGroup_) {
            openRadioGroup_ = new QButtonGroup(this);
            openRadioGroup_->setExclusive(true);
            radioGroups_.push_back(openRadioGroup_);
        }
        openRadioGroup_->addButton(radio, row.id);
        return radio;
    }
    case ControlKind::ListBox: {
        auto* list = new QListWidget(this);
        list->setSelectionMode((styles & style::kMultipleSelection) ? QAbstractItemView::MultiSelection
                                                                    : QAbstractItemView::SingleSelection);
        return list;
    }
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox(this);
        combo->setEditable(!(styles & style::kDropDownList));
        return combo;
    }
    case ControlKind::SpinButton: return new QSpinBox(this);
    case ControlKind::Container: return createContainerControl(this);
    case ControlKind::Bitmap: {
        auto* picture = new QLabel(this);
        picture->setScaledContents(true);
        return picture;
    }
    }
    return new QWidget(this);
}

QWidget* TemplateDialog::control(int id) const { return byId_.value(id, nullptr); }

QWidget* TemplateDialog::controlOfRow(size_t row) const { return row < byRow_.size() ? byRow_[row] : nullptr; }

QPushButton* TemplateDialog::button(int id) const { return controlAs<QPushButton>(id); }

void TemplateDialog::setControlText(int id, const QString& newText)
{
    QWidget* widget = control(id);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(mnemonicText(newText.toUtf8().constData()));
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(label->buddy() ? mnemonicText(newText.toUtf8().constData()) : newText);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(newText);
    else if (auto* editor = qobject_cast<QPlainTextEdit*>(widget))
        editor->setPlainText(newText);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(newText);
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setEditText(newText);
}

QString TemplateDialog::controlText(int id) const
{
    QWidget* widget = control(id);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* editor = qobject_cast<QPlainTextEdit*>(widget))
        return editor->toPlainText();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    return {};
}

void TemplateDialog::setBitmap(int id, const QPixmap& pixmap)
{
    if (auto* label = controlAs<QLabel>(id))
        label->setPixmap(pixmap);
}

int TemplateDialog::checkedRadio(int anyIdInGroup) const
{
    auto* radio = controlAs<QRadioButton>(anyIdInGroup);
    if (!radio || !radio->group())
        return kNoId;
    const int checked = radio->group()->checkedId();
    return checked == -1 ? kNoId : checked;
}

void TemplateDialog::checkRadio(int id)
{
    if (auto* radio = controlAs<QRadioButton>(id))
        radio->setChecked(true);
}

void TemplateDialog::setUpSystemMenu()
{
    systemMenu_ = new QMenu(this);
    systemMenu_->addAction(tr("Mi&nimize"), this, [this] { showMinimized(); });
    systemMenu_->addAction(tr("&Close"), this, [this] { close(); })->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(shortcut, &QShortcut::activated, this, [this] { openSystemMenu(mapToGlobal(QPoint(0, 0))); });
}

void TemplateDialog::appendSystemMenuSeparator() { systemMenu_->addSeparator(); }

void TemplateDialog::appendSystemMenuItem(int id, const char* templateText)
{
    QAction* action = systemMenu_->addAction(mnemonicText(templateText));
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { issueCommand(id); });
}

void TemplateDialog::openSystemMenu(const QPoint& globalPos) { systemMenu_->popup(globalPos); }

void TemplateDialog::issueCommand(int id)
{
    emit commandIssued(id);
    onCommand(id);
}

void TemplateDialog::onCommand(int id)
{
    if (id == kIdOk)
        done(kAccepted);
    else if (id == kIdCancel)
        done(kCancelled);
}

void TemplateDialog::onClose() { issueCommand(kIdCancel); }

void TemplateDialog::reject()
{
    // Esc is the Cancel command, as in every dialog of the program.
    issueCommand(kIdCancel);
}

void TemplateDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
    onClose();
}

void TemplateDialog::contextMenuEvent(QContextMenuEvent* event) { openSystemMenu(event->globalPos()); }

void TemplateDialog::placeOnScreen(QWidget* owner)
{
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QRect base = owner ? owner->window()->frameGeometry() : available;
    const QSize size = this->size();
    const int left = base.left() + units_.toPixelsX(template_.x);
    const int top = base.bottom() + 1 - units_.toPixelsY(template_.y) - size.height();
    QPoint topLeft(left, top);
    // Keep the whole dialog on the screen.
    topLeft.setX(
        std::clamp(topLeft.x(), available.left(), std::max(available.left(), available.right() + 1 - size.width())));
    topLeft.setY(
        std::clamp(topLeft.y(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height())));
    move(topLeft);
}

} // namespace telyx::ui
