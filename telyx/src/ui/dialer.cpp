#include "ui/dialer.h"

#include "core/dial_sequence.h"
#include "core/namebook.h"
#include "core/profile.h"
#include "ui/callentry_alerts.h"

#include <QObject>

namespace telyx::ui {

namespace {

const QString kErrorTitle = QStringLiteral("Dialer Error!");

DialPause& dialPause()
{
    static DialPause pause;
    return pause;
}

QString emptyNumberText(DialCaller caller)
{
    return caller == DialCaller::Dialer ? QStringLiteral("DIAL field must be filled in!")
                                        : QStringLiteral("No phone number specified!");
}

} // namespace

bool DialNumber(QWidget* owner, const QString& number, DialCaller caller)
{
    const Settings& current = settings();
    DialHooks hooks;
    hooks.pause = dialPause();
    hooks.waitForUser = [owner](const QString& dialled) {
        callAlerts().message(owner, QStringLiteral("Dialing..."),
                             QStringLiteral("Dialing: %1\nPress ENTER when complete...").arg(dialled),
                             AlertIcon::Information);
    };

    const DialResult result = RunDialSequence(number, current, programMacroList(), hooks);
    switch (result.status) {
    case DialStatus::Dialled: return true;
    case DialStatus::EmptyNumber:
        callAlerts().message(owner, kErrorTitle, emptyNumberText(caller), AlertIcon::Exclamation);
        return false;
    case DialStatus::CannotOpenDevice:
        callAlerts().message(owner, kErrorTitle, QStringLiteral("Cannot open device: %1").arg(current.Device),
                             AlertIcon::Hand);
        return false;
    }
    return false;
}

void setDialPause(DialPause pause) { dialPause() = std::move(pause); }

} // namespace telyx::ui
