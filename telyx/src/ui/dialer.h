// Dialling from the windows: the dialling sequence (core/dial_sequence.h) with its messages to
// the user. The dialer's Dial button and the report window's Dial and Callback commands use it.
//
// Messages (through callAlerts(), so tests can answer them), all with the title "Dialer Error!"
// except the one that waits for the user:
//   empty number        "DIAL field must be filled in!" (dialer) or "No phone number
//                       specified!" (report), exclamation icon; nothing is sent
//   port will not open  "Cannot open device: <Device>", hand icon; nothing is sent
//   while dialling      "Dialing: <number>" / "Press ENTER when complete...", title
//                       "Dialing...", information icon; the modem is hung up once it is closed
#pragma once

#include <QString>
#include <chrono>
#include <functional>

class QWidget;

namespace telyx::ui {

enum class DialCaller { Dialer, Report };

// Dials number (a number, keypad letters, or the name of a macro or phone-book entry) with the
// program's settings and macro list. True when the sequence ran to its end; the number dialled
// is then LastDialledNumber() (core/dial_sequence.h).
bool DialNumber(QWidget* owner, const QString& number, DialCaller caller = DialCaller::Report);

// The pause after the modem's initialisation; null restores the real one-second wait.
using DialPause = std::function<void(std::chrono::milliseconds)>;
void setDialPause(DialPause pause);

} // namespace telyx::ui
