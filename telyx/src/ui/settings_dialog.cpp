#include "ui/settings_dialog.h"

#include "ui/dialog_templates.h"

#include <kxwinutl/dialog.h>

#include <QCheckBox>

namespace telyx::ui {

namespace {

constexpr uint32_t kLabel = style::kRightAligned;

constexpr ControlTemplate kControls[] = {
    {kNoId, ControlKind::StaticText, "~Inbound Log:", 6, 102, 55, 8, kLabel},
    {SettingsDialog::kIdInLog, ControlKind::EntryField, "", 73, 103, 104, 6},
    {kNoId, ControlKind::StaticText, "Ou~tbound Log:", 6, 92, 55, 8, kLabel},
    {SettingsDialog::kIdOutLog, ControlKind::EntryField, "", 73, 93, 104, 6},
    {kNoId, ControlKind::StaticText, "M~acro File:", 6, 82, 55, 8, kLabel},
    {SettingsDialog::kIdMacros, ControlKind::EntryField, "", 73, 83, 104, 6},
    {kNoId, ControlKind::StaticText, "Fax~works:", 6, 72, 55, 8, kLabel},
    {SettingsDialog::kIdFaxworks, ControlKind::EntryField, "", 73, 73, 104, 6},
    {kNoId, ControlKind::StaticText, "Com ~Device:", 6, 62, 55, 8, kLabel},
    {SettingsDialog::kIdDevice, ControlKind::EntryField, "", 73, 63, 104, 6},
    {kNoId, ControlKind::StaticText, "~Modem Init:", 6, 52, 55, 8, kLabel},
    {SettingsDialog::kIdMdmInit, ControlKind::EntryField, "", 73, 53, 104, 6},
    {kNoId, ControlKind::StaticText, "Modem Dia~l:", 6, 42, 55, 8, kLabel},
    {SettingsDialog::kIdMdmDial, ControlKind::EntryField, "", 73, 43, 104, 6},
    {kNoId, ControlKind::StaticText, "Modem ~Hangup:", 6, 32, 55, 8, kLabel},
    {SettingsDialog::kIdMdmHang, ControlKind::EntryField, "", 73, 33, 104, 6},
    {SettingsDialog::kIdDropDtr, ControlKind::CheckBox, "Dro~p DTR at Hangup", 6, 20, 90, 10},
    {TemplateDialog::kIdOk, ControlKind::PushButton, "~OK", 6, 4, 40, 14, style::kDefault},
    {TemplateDialog::kIdCancel, ControlKind::PushButton, "~Cancel", 49, 4, 40, 14},
};

constexpr DialogTemplate kTemplate{
    SettingsDialog::kTemplateId, "KRDX Settings", FrameBorder::Dialog, 12, 6, 184, 117, kControls};

// Each entry field and the text setting it edits.
struct TextField {
    int id;
    QString Settings::*setting;
};

constexpr TextField kTextFields[] = {
    {SettingsDialog::kIdInLog, &Settings::InLog},     {SettingsDialog::kIdOutLog, &Settings::OutLog},
    {SettingsDialog::kIdMacros, &Settings::Macros},   {SettingsDialog::kIdFaxworks, &Settings::Faxworks},
    {SettingsDialog::kIdDevice, &Settings::Device},   {SettingsDialog::kIdMdmInit, &Settings::MdmInit},
    {SettingsDialog::kIdMdmDial, &Settings::MdmDial}, {SettingsDialog::kIdMdmHang, &Settings::MdmHang},
};

} // namespace

const DialogTemplate& SettingsTemplate() { return kTemplate; }

SettingsDialog::SettingsDialog(Settings& settings, QWidget* owner)
    : TemplateDialog(kTemplate, owner), settings_(settings)
{
    for (const TextField& field : kTextFields)
        UtilEntryFieldInit(static_cast<QWidget*>(this), static_cast<uint16_t>(field.id), kSettingTextMax,
                           (settings_.*field.setting).toUtf8().constData());
    controlAs<QCheckBox>(kIdDropDtr)->setChecked(settings_.MdmDTR != 0);
}

void SettingsDialog::onCommand(int id)
{
    if (id == kIdOk)
        storeFields();
    TemplateDialog::onCommand(id);
}

void SettingsDialog::storeFields()
{
    for (const TextField& field : kTextFields)
        settings_.*field.setting = controlText(field.id).left(kSettingTextMax);
    settings_.MdmDTR = controlAs<QCheckBox>(kIdDropDtr)->isChecked() ? 1 : 0;
}

int RunSettingsDialog(QWidget* owner, Settings& settings)
{
    SettingsDialog dialog(settings, owner);
    return dialog.exec();
}

} // namespace telyx::ui
