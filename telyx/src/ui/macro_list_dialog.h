// The Macro List dialog (template 5000): the name book's macros in a container, sorted by name
// without regard to letter case, where the user adds (Add or the Insert key), deletes (Del or
// the Delete key, after a question), renames and renumbers in place, and picks one to dial
// (OK, Enter or a double-click).
//
// What the user changes is kept whichever way the dialog ends: on OK, Cancel or closing, a list
// that changed is copied back into the name book in the container's (name) order and marked
// for saving at exit. OK hands back the number of the selected macro. With no macro selected
// (an empty list) OK and Del do nothing.
#pragma once

#include "core/namebook.h"
#include "ui/template_dialog.h"

#include <kxwinutl/container.h>
#include <kxwinutl/qt/container_widget.h>

#include <QString>
#include <vector>

namespace telyx::ui {

class MacroListDialog : public TemplateDialog, private kxwinutl::ContainerEditHandler {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 5000;
    static constexpr int kIdContainer = 5001;
    static constexpr int kIdAdd = 5002;
    static constexpr int kIdDelete = 5003;
    // Columns of the container.
    static constexpr int kColumnName = 0;
    static constexpr int kColumnNumber = 1;
    // Limit of the in-place editor; a new text is taken only when shorter than this.
    static constexpr int kEditLimit = 32;

    // chosenNumber (may be null) is emptied now and receives the selected number on OK.
    MacroListDialog(MacroList& list, QString* chosenNumber, QWidget* owner);
    ~MacroListDialog() override;

    kxwinutl::ContainerWidget* container() const;
    // Number of macros the dialog holds.
    uint32_t workingCount() const { return workingCount_; }

protected:
    void onCommand(int id) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Record;
    struct Texts;

    // Insert acts as Add and Delete as Del; true when the key was one of them.
    bool handleAddDeleteKey(const QKeyEvent* event);
    void fillContainer();
    void addMacro();
    void deleteMacro();
    void finish(int result);
    void release();
    void copyListBack();
    void selectAfterRemoval(size_t removedPosition);
    // Shares the view's width between the two columns so that both stay in view.
    void fitColumns();
    Record* selectedRecord() const;

    int beginEdit(PMINIRECORDCORE record, int column) override;
    bool reallocPsz(PMINIRECORDCORE record, int column, const QString& newText) override;
    void endEdit(PMINIRECORDCORE record, int column) override;

    MacroList& list_;
    QString* chosenNumber_;
    uint32_t workingCount_ = 0;
    // Texts shown for the list's entries, one per entry, in list order.
    std::vector<Texts> listTexts_;
    QString textBeforeEdit_;
    bool finished_ = false;
};

// Runs the dialog modally on the program's macro list: 1 after OK (chosenNumber, when given,
// holds the number picked), 0 after Cancel or closing (chosenNumber empty).
int RunMacroList(QWidget* owner, QString* chosenNumber);

} // namespace telyx::ui
