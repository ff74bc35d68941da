/* Modem control.
 *
 * Principles of operation
 * - A port may carry one modem record (pModem), created by ModemAssociate and released by
 *   ModemUnAssociate (CommClose does not release it). The record keeps private copies of the
 *   modem's command strings, a table of connect responses with a value each and a table of
 *   failure responses; every setter releases the copy it replaces.
 * - Commands are sent with ModemWriteStr: the delay character (default '~', 0 switches the
 *   feature off) is never sent; at each one the sending pauses for the delay (default 100 ms).
 * - The layer does not read the port: the application reads the modem's answer and passes the
 *   line to ModemMatchBaud.
 * - Statuses: 0; 87 a missing port, record or argument; 8 no memory or a full table; any other
 *   value is the status of the failing port write. */
#ifndef KXCOMIO_MODEM_H
#define KXCOMIO_MODEM_H

#include "kxcomio/export.h"
#include "kxcomio/frame.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MODEM_CONNECT_ENTRIES 12
#define MODEM_FAIL_ENTRIES 6
#define MODEM_DEFAULT_DELAY_CHAR 126 /* '~' */
#define MODEM_DEFAULT_DELAY_MS 100
#define MODEM_MATCH_FAILED 0xFFFFu /* ModemMatchBaud result for a failure response (-1) */

/* A connect response and the value ModemMatchBaud reports for it; a null string is free. */
typedef struct ModemConnectEntry {
    char* pszResponse;
    uint16_t usValue;
} ModemConnectEntry;

/* The modem record of a port (CommPort.pModem). Owned by the library. */
typedef struct ModemInfo {
    char* pszInit;       /* sent by ModemSendInit */
    char* pszDialPrefix; /* sent by ModemDial before the number */
    char* pszDialSuffix; /* sent by ModemDial after the number */
    char* pszHangUp;     /* sent by ModemHangUp */
    char* pszAnswer;     /* sent by ModemSetAutoAns */
    ModemConnectEntry aConnect[MODEM_CONNECT_ENTRIES];
    char* apszFail[MODEM_FAIL_ENTRIES];
    uint8_t chDelay;  /* pause marker in commands; 0 = none */
    uint32_t ulDelay; /* pause in milliseconds */
} ModemInfo;

/* Creates the port's record (releasing an existing one first): 0; 87 null port; 8 no memory. */
KXCOMIO_API uint16_t ModemAssociate(CommPort* pPort);
/* Releases the record and its strings (nothing without one): 0; 87 null port. */
KXCOMIO_API uint16_t ModemUnAssociate(CommPort* pPort);
/* Gives pTarget a copy of pSource's strings, tables and delay settings. pTarget's strings are
 * released first; without a source record that is all. 0 (also when both are the same port,
 * which changes nothing); 87 a null port; 8 no memory (the source is unchanged). */
KXCOMIO_API uint16_t ModemCopy(CommPort* pTarget, CommPort* pSource);
/* ModemCopy, then on success ModemUnAssociate of the source (not when both are the same). */
KXCOMIO_API uint16_t ModemTransfer(CommPort* pTarget, CommPort* pSource);

/* Setters: a null string clears. 0; 87 no modem record; 8 the copy could not be had (the
 * string is then empty). */
KXCOMIO_API uint16_t ModemSetInitStrg(CommPort* pPort, const char* pszInit);
KXCOMIO_API uint16_t ModemSetDialStrg(CommPort* pPort, const char* pszPrefix, const char* pszSuffix);
KXCOMIO_API uint16_t ModemSetHangUp(CommPort* pPort, const char* pszHangUp);
KXCOMIO_API uint16_t ModemSetAnswerStrg(CommPort* pPort, const char* pszAnswer);
/* Sets the delay character (0: none) and the pause in milliseconds: 0; 87. */
KXCOMIO_API uint16_t ModemSetDelayChar(CommPort* pPort, uint8_t chDelay, uint32_t ulDelayMs);

/* Stores a copy in the first free entry: 0; 87 no record or null string; 8 table full. */
KXCOMIO_API uint16_t ModemAddConnectStrg(CommPort* pPort, const char* pszResponse, uint16_t usValue);
/* Empties the connect table; returns the number of entries cleared (0 without a record). */
KXCOMIO_API uint16_t ModemClearConnectStrgs(CommPort* pPort);
KXCOMIO_API uint16_t ModemAddConnectFailStrg(CommPort* pPort, const char* pszResponse);
KXCOMIO_API uint16_t ModemClearConnectFailStrgs(CommPort* pPort);

/* Sends a text, pausing at each delay character (without a record: sent as it is). Returns the
 * status of the last port write; 87 null port or text. */
KXCOMIO_API uint16_t ModemWriteStr(CommPort* pPort, const char* pszText);
/* Sends prefix (if set), number, suffix (if set), stopping at the first failing write. */
KXCOMIO_API uint16_t ModemDial(CommPort* pPort, const char* pszNumber);
KXCOMIO_API uint16_t ModemSendInit(CommPort* pPort);
/* With fDropDTR nonzero first drops DTR for 500 ms (result ignored); then the hang-up string. */
KXCOMIO_API uint16_t ModemHangUp(CommPort* pPort, uint16_t fDropDTR);
KXCOMIO_API uint16_t ModemSetAutoAns(CommPort* pPort);

/* Classifies a response line: *pusResult becomes MODEM_MATCH_FAILED when it begins with a
 * failure string, the entry's value when it begins with a connect string (tables in order,
 * letters compared without case), else 0. 0; 87 no record or a null argument. */
KXCOMIO_API uint16_t ModemMatchBaud(CommPort* pPort, const char* pszResponse, uint16_t* pusResult);

#ifdef __cplusplus
}
#endif

#endif
