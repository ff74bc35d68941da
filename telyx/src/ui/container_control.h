// Containers in dialog templates: the Container control kind becomes the window-helper
// library's container (kxwinutl::ContainerWidget), which holds the dialog's records and is
// driven by the Cn calls with the control as window handle.
#pragma once

#include "ui/dialog_template.h"

#include <kxwinutl/qt/container_widget.h>

namespace telyx::ui {

// Makes every Container control built from now on a kxwinutl::ContainerWidget.
void UseContainerWidgets();

// For a dialog's constructor: installs the containers before the base class builds the
// controls of dialogTemplate, and hands the template on.
//     MyDialog(QWidget* owner) : TemplateDialog(WithContainerWidgets(kTemplate), owner) {}
const DialogTemplate& WithContainerWidgets(const DialogTemplate& dialogTemplate);

} // namespace telyx::ui
