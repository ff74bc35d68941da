// A modal dialog built from a DialogTemplate (dialog_template.h): the frame gets the
// template's title, border and client size and is placed at the template's position from the
// bottom-left of its owner (of the screen when it has none); every control of the table is
// created in table order, which is also the Tab order, and is found again by its id.
//
// The dialog's procedure is the subclass: push buttons and the application's system-menu
// items arrive in onCommand(id); Esc arrives as command 2 (Cancel), as does closing the frame
// unless onClose() is overridden. The default onCommand ends the dialog with 1 for id 1 (OK)
// and with 0 for id 2 (Cancel); exec() returns that result.
//
// The system menu (the frame's window menu) is a menu of our own: it opens with Alt+Space or a
// right click on the dialog, holds Minimize and Close, and the dialog may append items to it.
#pragma once

#include "ui/dialog_template.h"

#include <QDialog>
#include <QHash>
#include <QPixmap>
#include <vector>

class QButtonGroup;
class QMenu;
class QPushButton;

namespace telyx::ui {

class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    // Dialog results.
    static constexpr int kAccepted = 1;
    static constexpr int kCancelled = 0;
    // Command ids every dialog knows: OK and Cancel.
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    TemplateDialog(const DialogTemplate& dialogTemplate, QWidget* owner);
    ~TemplateDialog() override;

    const DialogTemplate& dialogTemplate() const { return template_; }
    const DialogUnits& units() const { return units_; }

    // The control with the template id, or null.
    QWidget* control(int id) const;
    // The control made from the template's row (in table order, ids or not), or null.
    QWidget* controlOfRow(size_t row) const;
    template <class T>
    T* controlAs(int id) const
    {
        return qobject_cast<T*>(control(id));
    }
    QPushButton* button(int id) const;

    // Text of a control (a label, button, group box, entry field or editor); '~' in newText
    // marks a mnemonic as in templates.
    void setControlText(int id, const QString& newText);
    QString controlText(int id) const;
    void setBitmap(int id, const QPixmap& pixmap);

    // Radio groups: the id of the checked button of the group holding anyIdInGroup (kNoId when
    // none is checked), and checking a button by id.
    int checkedRadio(int anyIdInGroup) const;
    void checkRadio(int id);

    QMenu* systemMenu() const { return systemMenu_; }
    void appendSystemMenuSeparator();
    // Appends a text item whose choice is delivered as onCommand(id).
    void appendSystemMenuItem(int id, const char* templateText);
    void openSystemMenu(const QPoint& globalPos);

    // Issues a command as a push button does (also used by tests and by code that posts one).
    void issueCommand(int id);

signals:
    // Emitted for every command before onCommand sees it.
    void commandIssued(int id);

protected:
    virtual void onCommand(int id);
    // The frame is being closed (close box, Alt+F4, system-menu Close).
    virtual void onClose();

    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildControls();
    QWidget* createControl(const ControlTemplate& control);
    void placeOnScreen(QWidget* owner);
    void setUpSystemMenu();

    const DialogTemplate& template_;
    DialogUnits units_;
    QHash<int, QWidget*> byId_;
    std::vector<QWidget*> byRow_;
    std::vector<QButtonGroup*> radioGroups_;
    QButtonGroup* openRadioGroup_ = nullptr;
    QMenu* systemMenu_ = nullptr;
};

} // namespace telyx::ui
