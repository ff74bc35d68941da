#include "ui/add_macro_dialog.h"

#include "core/namebook.h"
#include "ui/dialog_templates.h"

#include <QLineEdit>
#include <QPushButton>

namespace telyx::ui {

namespace {

constexpr ControlTemplate kControls[] = {
    {kNoId, ControlKind::StaticText, "Name:", 4, 36, 33, 8, style::kRightAligned},
    {kNoId, ControlKind::StaticText, "Number:", 4, 26, 33, 8, style::kRightAligned},
    {AddMacroDialog::kIdName, ControlKind::EntryField, "", 45, 37, 134, 6},
    {AddMacroDialog::kIdNumber, ControlKind::EntryField, "", 45, 27, 134, 6},
    {TemplateDialog::kIdOk, ControlKind::PushButton, "~OK", 6, 4, 40, 14, style::kDefault},
    {TemplateDialog::kIdCancel, ControlKind::PushButton, "~Cancel", 49, 4, 40, 14},
};

constexpr DialogTemplate kTemplate{
    AddMacroDialog::kTemplateId, "Add Macro", FrameBorder::Dialog, 12, 19, 189, 51, kControls};

} // namespace

const DialogTemplate& AddMacroTemplate() { return kTemplate; }

AddMacroDialog::AddMacroDialog(QWidget* owner) : TemplateDialog(kTemplate, owner)
{
    // The fields take no more than is kept, so what is shown is what is stored.
    for (const int id : {kIdName, kIdNumber}) {
        auto* field = controlAs<QLineEdit>(id);
        field->setMaxLength(kTextMax);
        connect(field, &QLineEdit::textChanged, this, &AddMacroDialog::updateOk);
    }
    controlAs<QLineEdit>(kIdName)->setFocus();
    updateOk();
}

QString AddMacroDialog::name() const { return leftCharacters(controlText(kIdName), kTextMax); }

QString AddMacroDialog::number() const { return leftCharacters(controlText(kIdNumber), kTextMax); }

void AddMacroDialog::updateOk()
{
    button(kIdOk)->setEnabled(!controlText(kIdName).isEmpty() && !controlText(kIdNumber).isEmpty());
}

void AddMacroDialog::onCommand(int id)
{
    if (id == kIdOk && !button(kIdOk)->isEnabled())
        return;
    TemplateDialog::onCommand(id);
}

int RunAddMacro(QWidget* owner, QString& name, QString& number)
{
    AddMacroDialog dialog(owner);
    const int result = dialog.exec();
    if (result == TemplateDialog::kAccepted) {
        name = dialog.name();
        number = dialog.number();
    }
    return result;
}

} // namespace telyx::ui
