#include "ui/dialer_dialog.h"

#include "core/dial_sequence.h"
#include "ui/dialer.h"
#include "ui/dialog_templates.h"
#include "ui/macro_list_dialog.h"

#include <kxwinutl/dialog.h>

#include <QLineEdit>
#include <QPushButton>

namespace telyx::ui {

namespace {

constexpr ControlTemplate kControls[] = {
    {kNoId, ControlKind::StaticText, "Dial:", 6, 15, 37, 8, style::kRightAligned},
    {DialerDialog::kIdNumber, ControlKind::EntryField, "", 48, 16, 133, 6},
    {DialerDialog::kIdDial, ControlKind::PushButton, "~Dial...", 6, 2, 42, 11,
     style::kDefault | style::kNoPointerFocus},
    {DialerDialog::kIdMacros, ControlKind::PushButton, "~Macros...", 51, 2, 42, 11, style::kNoPointerFocus},
    {TemplateDialog::kIdCancel, ControlKind::PushButton, "~Cancel", 96, 2, 42, 11},
};

constexpr DialogTemplate kTemplate{
    DialerDialog::kTemplateId, "Dialer", FrameBorder::Dialog, 49, 33, 192, 27, kControls};

} // namespace

const DialogTemplate& DialerTemplate() { return kTemplate; }

DialerDialog::DialerDialog(QString& numberBuffer, QWidget* owner)
    : TemplateDialog(kTemplate, owner), numberBuffer_(numberBuffer)
{
    numberBuffer_.clear();
    const QString last = LastDialledNumber();
    UtilEntryFieldInit(static_cast<QWidget*>(this), kIdNumber, kNumberMax, last.toUtf8().constData());
    auto* field = controlAs<QLineEdit>(kIdNumber);
    if (!last.isEmpty())
        field->selectAll();
    field->setFocus();
    connect(field, &QLineEdit::textChanged, this, &DialerDialog::updateDefaultButton);
    updateDefaultButton();
}

void DialerDialog::updateDefaultButton()
{
    QPushButton* dialButton = button(kIdDial);
    QPushButton* macrosButton = button(kIdMacros);
    const bool hasText = !controlText(kIdNumber).isEmpty();
    if (hasText && !dialButton->isEnabled()) {
        dialButton->setEnabled(true);
        macrosButton->setDefault(false);
        dialButton->setDefault(true);
    } else if (!hasText && dialButton->isEnabled()) {
        dialButton->setEnabled(false);
        dialButton->setDefault(false);
        macrosButton->setDefault(true);
    }
}

void DialerDialog::onCommand(int id)
{
    switch (id) {
    case kIdDial: dial(); break;
    case kIdMacros: pickMacro(); break;
    case kIdCancel: done(kCancelled); break;
    default: break;
    }
}

void DialerDialog::dial()
{
    if (DialNumber(this, controlText(kIdNumber), DialCaller::Dialer))
        numberBuffer_ = LastDialledNumber();
    done(kAccepted);
}

void DialerDialog::pickMacro()
{
    QString chosen;
    auto* field = controlAs<QLineEdit>(kIdNumber);
    if (RunMacroList(this, &chosen) == kAccepted && !chosen.isEmpty()) {
        field->setText(chosen);
        field->selectAll();
    }
    field->setFocus();
}

int RunDialer(QWidget* owner, QString& numberBuffer)
{
    DialerDialog dialog(numberBuffer, owner);
    return dialog.exec();
}

} // namespace telyx::ui
