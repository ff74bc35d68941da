// The real message boxes and alarm behind CallAlerts.
#include "ui/callentry_alerts.h"

#include "ui/message_box_title.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace telyx::ui {

namespace {

QMessageBox::Icon messageBoxIcon(AlertIcon icon)
{
    switch (icon) {
    case AlertIcon::Information: return QMessageBox::Information;
    case AlertIcon::Exclamation: return QMessageBox::Warning;
    case AlertIcon::Hand: return QMessageBox::Critical;
    case AlertIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

class MessageBoxAlerts final : public CallAlerts {
public:
    void message(QWidget* owner, const QString& title, const QString& text, AlertIcon icon) override
    {
        QMessageBox box(messageBoxIcon(icon), title, text, QMessageBox::NoButton, owner);
        QPushButton* enter = box.addButton(QObject::tr("Enter"), QMessageBox::AcceptRole);
        box.setDefaultButton(enter);
        box.setEscapeButton(enter);
        WidenForTitle(box);
        box.exec();
    }

    void warningAlarm() override { QApplication::beep(); }
};

MessageBoxAlerts realAlerts;
CallAlerts* current = &realAlerts;

} // namespace

CallAlerts::~CallAlerts() = default;

CallAlerts& callAlerts() { return *current; }

void setCallAlerts(CallAlerts* replacement) { current = replacement ? replacement : &realAlerts; }

} // namespace telyx::ui
