// The product information box (template 2000), opened from the main window's system menu.
#pragma once

#include "ui/template_dialog.h"

namespace telyx::ui {

class ProductInfoDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 2000;
    static constexpr int kIdBitmap = 2004;
    static constexpr int kIdInfoLine = 2002; // left empty

    explicit ProductInfoDialog(QWidget* owner);

protected:
    void onCommand(int id) override;
    void onClose() override;
};

} // namespace telyx::ui
