#include "ui/question_box.h"

#include "ui/message_box_title.h"

#include <QMessageBox>

namespace telyx::ui {

namespace {

class MessageBoxQuestion final : public QuestionBox {
public:
    bool askOkCancel(QWidget* owner, const QString& title, const QString& text) override
    {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, owner);
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        WidenForTitle(box);
        return box.exec() == QMessageBox::Ok;
    }
};

MessageBoxQuestion realBox;
QuestionBox* current = &realBox;

} // namespace

QuestionBox::~QuestionBox() = default;

QuestionBox& questionBox() { return *current; }

void setQuestionBox(QuestionBox* replacement) { current = replacement ? replacement : &realBox; }

} // namespace telyx::ui
