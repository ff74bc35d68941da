// The program's OK/Cancel question box (the Macro List's delete confirmation), through one
// replaceable object so tests can answer it without a person.
#pragma once

#include <QString>

class QWidget;

namespace telyx::ui {

class QuestionBox {
public:
    virtual ~QuestionBox();
    // A modal, movable box with a question icon and the buttons OK and Cancel, Cancel being
    // the default. True when the user chose OK.
    virtual bool askOkCancel(QWidget* owner, const QString& title, const QString& text) = 0;
};

// The box the windows use; starts as a real message box.
QuestionBox& questionBox();

// Replaces the box; null restores the real one. The caller keeps ownership.
void setQuestionBox(QuestionBox* replacement);

} // namespace telyx::ui
