#include "ui/product_info_dialog.h"

#include "ui/dialog_templates.h"
#include "ui/program_icon.h"

#include <QWidget>

namespace telyx::ui {

namespace {

constexpr ControlTemplate kControls[] = {
    {ProductInfoDialog::kIdBitmap, ControlKind::Bitmap, "", 10, 58, 20, 16},
    {kNoId, ControlKind::StaticText, "Tamrix Zelvane", 10, 44, 189, 8, style::kCentered},
    {ProductInfoDialog::kIdInfoLine, ControlKind::StaticText, "", 10, 36, 189, 8, style::kCentered},
    {kNoId, ControlKind::StaticText, "Tamrix Phone Logging, version 2.0", 10, 28, 189, 8, style::kCentered},
    {kNoId, ControlKind::StaticText, "Copyright (c) Tamrix. All rights reserved.", 10, 20, 189, 8, style::kCentered},
    {TemplateDialog::kIdOk, ControlKind::PushButton, "OK", 84, 4, 40, 14, style::kDefault},
};

constexpr DialogTemplate kTemplate{
    ProductInfoDialog::kTemplateId, "Tamrix Zelvane", FrameBorder::Dialog, 12, 6, 207, 89, kControls};

} // namespace

const DialogTemplate& ProductInfoTemplate() { return kTemplate; }

ProductInfoDialog::ProductInfoDialog(QWidget* owner) : TemplateDialog(kTemplate, owner)
{
    setBitmap(kIdBitmap, ProductBitmap(control(kIdBitmap)->size()));
}

void ProductInfoDialog::onCommand(int id)
{
    // OK, and Esc (Cancel), close the box.
    if (id == kIdOk || id == kIdCancel)
        done(kAccepted);
}

void ProductInfoDialog::onClose() { done(kAccepted); }

} // namespace telyx::ui
