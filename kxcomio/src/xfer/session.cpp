// The frame around every XModem, YModem, ZModem and B+ transfer: the calling thread's
// priority raised, the port set to 8 data bits without parity or XON/XOFF, a buffered
// handler started when none runs, and all of it given back afterwards in reverse order.
#include "xfer/frame.h"

#include "kxcomio/buffered.h"
#include "kxcomio/port.h"
#include "platform/thread_priority.h"

namespace kxcomio {

namespace {

constexpr uint16_t kUnchanged = 0xFFFF;

// Class and delta for the engine's run: time-critical and fixed-high classes stay and move
// up by 8 levels; any other class becomes fixed high at level 0.
void raiseForEngine(CommPort* port, const XferControl* control)
{
    uint16_t cls = control->usPriorityClass;
    uint16_t delta = control->usPriorityDelta;
    if (cls == PRTYC_TIMECRITICAL || cls == PRTYC_FOREGROUNDSERVER)
        delta = delta >= 31 ? 31 : static_cast<uint16_t>(delta + 8 > 31 ? 31 : delta + 8);
    else
        cls = PRTYC_FOREGROUNDSERVER, delta = 0;
    CommSetHandlerPrty(port, cls, static_cast<int16_t>(delta));
}

// Puts a priority word (class high byte, level low byte) back on the calling thread.
void restorePriorityWord(CommPort* port, uint16_t word)
{
    uint16_t cls = static_cast<uint16_t>(word >> 8);
    int level = word & 0xFF;
    CommSetHandlerPrty(port, cls, 0);
    uint16_t now = 0;
    CommGetHandlerPrty(port, &now);
    int change = level - (now & 0xFF);
    if (change != 0)
        CommSetHandlerPrty(port, PRTYC_NOCHANGE, static_cast<int16_t>(change));
}

} // namespace

int XferGetThreadPriority() { return platform::currentThreadPriority(); }

void XferSetThreadPriority(uint16_t priorityClass, uint16_t delta)
{
    platform::setCurrentThreadPriority(priorityClass, static_cast<int16_t>(delta));
}

void XferRestoreThreadPriority(int saved)
{
    auto word = static_cast<uint16_t>(saved);
    platform::setCurrentThreadPriority(static_cast<uint16_t>(word >> 8), 0);
    int change = (word & 0xFF) - (platform::currentThreadPriority() & 0xFF);
    if (change != 0)
        platform::setCurrentThreadPriority(platform::kPriorityKeep, static_cast<int16_t>(change));
}

bool XferSessionBegin(XferSession& session, CommPort* port, const XferControl* control, const XferSessionParams& params)
{
    session = XferSession{};
    session.port = port;
    session.control = control;
    session.fActive = true;

    session.savedThreadPriority = XferGetThreadPriority();
    session.fThreadPrioritySaved = true;
    XferSetThreadPriority(control->usPriorityClass, control->usPriorityDelta);

    session.fStatePushed = CommPushState(port) == 0;
    CommSetState(port, kUnchanged, 0, 8, 0);
    CommSetTimeOut(port, params.usReadTimeout, kUnchanged, params.usTimeoutMode);
    CommSetXonXoff(port, 0);
    // The flow-control setter leaves the write time-out equal to the read time-out: an
    // engine's own write time-out goes in after it.
    if (params.usWriteTimeout != kUnchanged)
        CommSetTimeOut(port, kUnchanged, params.usWriteTimeout, kUnchanged);

    if (port->pBuffHandler == nullptr) {
        const XferPendingInput* pending = control->pPendingInput;
        BuffHandlerParms parms{};
        parms.pPort = port;
        parms.usInBuffSize = params.usBufferSize;
        parms.usOutBuffSize = params.usBufferSize;
        if (pending != nullptr && pending->cbData != 0) {
            parms.usPreloadLen = pending->cbData > params.usBufferSize ? params.usBufferSize : pending->cbData;
            parms.pPreload = pending->abData;
        }
        uint16_t rc = CommInitBuffHandler(&parms);
        if (rc != 0) {
            XferReportWord(control, XFMSG_COMM_ERROR, params.fUseFailureDatum ? params.usFailureDatum : rc);
            if (params.fSendCancelOnFailure)
                XferSendCancel(port);
            XferSessionEnd(session);
            return false;
        }
        session.fStartedHandler = true;
    } else {
        CommGetHandlerPrty(port, &session.usHandlerPriority);
    }
    raiseForEngine(port, control);
    return true;
}

void XferSessionEnd(XferSession& session)
{
    if (!session.fActive)
        return;
    CommPort* port = session.port;
    if (session.fStartedHandler) {
        CommFlushOutBuff(port);
        CommKillBuffHandler(port, nullptr, nullptr);
    } else if (port->pBuffHandler != nullptr) {
        restorePriorityWord(port, session.usHandlerPriority);
    }
    if (session.fStatePushed)
        CommPopState(port);
    if (session.fThreadPrioritySaved)
        XferRestoreThreadPriority(session.savedThreadPriority);
    session.fActive = false;
}

} // namespace kxcomio
