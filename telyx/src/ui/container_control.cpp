#include "ui/container_control.h"

namespace telyx::ui {

void UseContainerWidgets()
{
    setContainerFactory([](QWidget* parent) -> QWidget* { return new kxwinutl::ContainerWidget(parent); });
}

const DialogTemplate& WithContainerWidgets(const DialogTemplate& dialogTemplate)
{
    UseContainerWidgets();
    return dialogTemplate;
}

} // namespace telyx::ui
