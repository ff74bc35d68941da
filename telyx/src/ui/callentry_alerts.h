// Message boxes and the warning alarm of the call entry and Edit Call Time windows. They go
// through one replaceable object so tests can answer and count them without a person.
#pragma once

#include <QString>

class QWidget;

namespace telyx::ui {

enum class AlertIcon { Information, Exclamation, Hand, Question };

class CallAlerts {
public:
    virtual ~CallAlerts();
    // A modal message box with one Enter button.
    virtual void message(QWidget* owner, const QString& title, const QString& text, AlertIcon icon) = 0;
    // The warning alarm (a beep).
    virtual void warningAlarm() = 0;
};

// The alerts the windows use; starts as real message boxes and QApplication::beep().
CallAlerts& callAlerts();

// Replaces the alerts; null restores the real ones. The caller keeps ownership.
void setCallAlerts(CallAlerts* replacement);

} // namespace telyx::ui
