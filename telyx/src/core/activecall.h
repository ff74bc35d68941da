// The call being timed in the call entry window. The Edit Call Time dialog works on any record
// of this shape (the report window hands it one built from a logged call) and uses only
// dtStart and dtEnd.
#pragma once

#include <kxwinutl/types.h>

#include <QString>

namespace telyx {

struct ActiveCall {
    QString pszLogFile;     // the log the call goes to: outbound when a number was given
    DATETIME dtStart{};     // when the window opened, or as edited
    DATETIME dtEnd{};       // when the call was stopped; year 0 = not stopped yet
    bool fCallback = false; // the Callback check box when the line was written
    bool fTiming = false;   // the one-second timer runs and the third button reads Stop

    bool stopped() const { return dtEnd.year != 0; }
};

} // namespace telyx
