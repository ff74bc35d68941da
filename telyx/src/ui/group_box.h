// The group box of the templates: its frame line runs through the middle of the title, so the
// frame starts half a text line below the box's top edge and encloses whatever the template
// places inside the box. (Qt's styles put the title above the frame, a whole line lower, where
// it would cross the first row of the box's controls.)
#pragma once

#include <QGroupBox>

namespace telyx::ui {

class TemplateGroupBox : public QGroupBox {
    Q_OBJECT
public:
    TemplateGroupBox(const QString& title, QWidget* parent);

    // The frame's rectangle in the box's coordinates (its lines lie on the rectangle's edges).
    QRect frameRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect titleRect() const;
};

} // namespace telyx::ui
