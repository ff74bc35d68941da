// Shared by the dialer, macro list and settings window tests: message boxes and questions
// answered without a person, modal windows driven once they open, and a modem on a pty.
//
// The modem is the simulator of tools/modemsim: the one thing these machines have no real
// peer for. It stands on the master side of a pty, and the program opens the slave side
// through the real port layer, exactly as it opens a serial port.
#pragma once

#include "core/dial_sequence.h"
#include "core/namebook.h"
#include "core/profile.h"
#include "ui/callentry_alerts.h"
#include "ui/dialer.h"
#include "ui/question_box.h"

#include <modem_simulator.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace dialer_test {

using namespace std::chrono_literals;

inline constexpr auto kDeadline = 10s;

struct RecordedMessage {
    std::string title;
    std::string text;
    telyx::ui::AlertIcon icon;
    std::string modemHadReceived; // what the modem had when the box was shown
};

// Answers every message box at once, as a user pressing Enter would. While the "Dialing..."
// box is up the modem has been sent the dial command; the box waits until the modem has it,
// so what it had at that moment can be checked.
class AnsweringAlerts final : public telyx::ui::CallAlerts {
public:
    void message(QWidget*, const QString& title, const QString& text, telyx::ui::AlertIcon icon) override
    {
        RecordedMessage m{title.toStdString(), text.toStdString(), icon, {}};
        if (modem && title == QStringLiteral("Dialing...")) {
            const std::string dial = dialCommandFor(text);
            EXPECT_TRUE(modem->waitForReceived(dial, kDeadline)) << "dial command never reached the modem: " << dial;
            m.modemHadReceived = modem->received();
        }
        messages.push_back(std::move(m));
    }
    void warningAlarm() override { ++alarms; }

    // "Dialing: <number>\n..." -> the dial prefix, the number and CR.
    std::string dialCommandFor(const QString& text) const
    {
        const QString number = text.section(QLatin1Char('\n'), 0, 0).mid(QStringLiteral("Dialing: ").size());
        return dialPrefix + number.toStdString() + "\r";
    }

    modemsim::ModemSimulator* modem = nullptr;
    std::string dialPrefix = "ATDT";
    std::vector<RecordedMessage> messages;
    int alarms = 0;
};

class AnsweringQuestion final : public telyx::ui::QuestionBox {
public:
    bool askOkCancel(QWidget*, const QString& title, const QString& text) override
    {
        asked.push_back({title.toStdString(), text.toStdString()});
        return answerOk;
    }

    bool answerOk = true;
    std::vector<std::pair<std::string, std::string>> asked;
};

// Runs action on the modal window of type T once it is the active modal window. The watch
// ends by itself when it has acted; delete it to end it earlier.
template <class T>
QPointer<QTimer> whenModalOpens(std::function<void(T*)> action)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            action(dialog);
        }
    });
    poll->start();
    return poll;
}

template <class Predicate>
bool waitFor(Predicate done, std::chrono::milliseconds deadline = kDeadline)
{
    QDeadlineTimer timer(static_cast<qint64>(deadline.count()));
    while (!done()) {
        if (timer.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A modem on a pty as the Device setting, the program's settings at their defaults, an empty
// macro list, no last dialled number, and message boxes and the pause after initialisation
// recorded instead of shown and waited.
class ModemFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        telyx::settings() = telyx::Settings{};
        telyx::programMacroList() = telyx::MacroList{};
        telyx::ClearLastDialledNumber();
        startModem();
        telyx::ui::setCallAlerts(&alerts);
        telyx::ui::setQuestionBox(&question);
        telyx::ui::setDialPause([this](std::chrono::milliseconds pause) { pauses.push_back(pause); });
    }

    void TearDown() override
    {
        telyx::ui::setCallAlerts(nullptr);
        telyx::ui::setQuestionBox(nullptr);
        telyx::ui::setDialPause(nullptr);
        telyx::settings() = telyx::Settings{};
        telyx::programMacroList() = telyx::MacroList{};
        telyx::ClearLastDialledNumber();
    }

    void startModem(modemsim::Options options = {})
    {
        modem = std::make_unique<modemsim::ModemSimulator>(options);
        ASSERT_TRUE(modem->start()) << modem->errorText();
        telyx::settings().Device = QString::fromStdString(modem->slavePath());
        alerts.modem = modem.get();
        alerts.messages.clear();
        pauses.clear();
    }

    // Everything the modem got, once it has got the hang-up command.
    std::string receivedThrough(const std::string& last)
    {
        EXPECT_TRUE(modem->waitForReceived(last, kDeadline)) << "modem never got " << last;
        return modem->received();
    }

    std::unique_ptr<modemsim::ModemSimulator> modem;
    AnsweringAlerts alerts;
    AnsweringQuestion question;
    std::vector<std::chrono::milliseconds> pauses;
};

} // namespace dialer_test
