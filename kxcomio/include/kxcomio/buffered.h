/* Buffered input handler.
 *
 * Principles of operation
 * - CommInitBuffHandler starts one background thread per port that keeps moving whatever
 *   input the port has into an input ring; the application then reads single bytes and
 *   strings with a millisecond time-out, puts bytes back, looks at or discards what is
 *   pending. The thread waits for input rather than polling on a timer, and a read call that
 *   waits also takes arriving input into the ring itself; every read of the port happens
 *   under the handler's lock, so input keeps its order. Output goes out on the application's
 *   thread.
 * - Set fTelnet before starting the handler (or while the port is quiet): the handler reads
 *   it whenever input comes.
 * - A port has at most one handler (pBuffHandler); stop it with CommKillBuffHandler before
 *   CommClose. While it runs, the application reads through these calls, never with
 *   CommReadChar/CommReadStr, and may write to the port from its own thread.
 * - The same handler carries an output area in which the application assembles bytes
 *   (CommBufferByte, CommBufferString) and sends them in one go (CommFlushOutBuff). Only one
 *   application thread at a time uses the output calls.
 * - Input ring, notification and the data-waiting signal are guarded by one recursive lock.
 *   The notification callback runs on the handler thread with that lock held, at least once
 *   per cycle while input is pending (a reminder, not a one-time event): it may call the
 *   read, unget and purge calls but must not wait (no CommKillBuffHandler, no read with a
 *   time-out when the ring may run empty).
 * - Unread input handed back by CommKillBuffHandler belongs to the application, which
 *   releases it with munmap(buffer, length) (see memory.h).
 * - Without a handler on the port, each call answers as its comment says.
 * - These calls leave the port's usError alone, except where they write to or flush the port
 *   through the port calls. */
#ifndef KXCOMIO_BUFFERED_H
#define KXCOMIO_BUFFERED_H

#include "kxcomio/export.h"
#include "kxcomio/frame.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BuffHandler BuffHandler; /* opaque */

/* Called with the pending count, the registered value and the handler; result ignored. */
typedef uint16_t (*PFNBUFFNOTIFY)(uint16_t usPending, uint32_t ulNotifyValue, BuffHandler* pHandler);

#pragma pack(push, 1)
/* Start parameters, filled by the caller of CommInitBuffHandler. */
typedef struct BuffHandlerParms {
    CommPort* pPort;         /* port to read; not null */
    uint16_t usInBuffSize;   /* input ring size in bytes; not 0 */
    uint16_t usOutBuffSize;  /* output area size in bytes; not 0 */
    uint16_t usPreloadLen;   /* bytes already taken from the port, placed in the ring first */
    const void* pPreload;    /* those bytes; not null when usPreloadLen is not 0 */
    PFNBUFFNOTIFY pfnNotify; /* may be null */
    uint32_t ulNotifyValue;  /* passed back to pfnNotify unchanged */
} BuffHandlerParms;
#pragma pack(pop)

/* Priority classes of CommSetHandlerPrty. */
#define PRTYC_NOCHANGE 0
#define PRTYC_IDLETIME 1
#define PRTYC_REGULAR 2
#define PRTYC_TIMECRITICAL 3
#define PRTYC_FOREGROUNDSERVER 4

/* Timeout value that waits without limit. */
#define COMM_WAIT_FOREVER (-1)

/* Starts the handler: 0; 87 bad parameters (null record or port, a size of 0, a preload
 * longer than the ring or without data, a handler already running); 8 no memory; 65535 the
 * thread could not be started. Nothing is left allocated on failure. */
KXCOMIO_API uint16_t CommInitBuffHandler(BuffHandlerParms* pParms);

/* Stops the handler and releases it. With both outputs given and input pending, the pending
 * bytes are handed back in arrival order (*pusLength bytes at *ppBuffer, released by the
 * application with munmap); otherwise pending input is discarded and the given outputs
 * become 0 and null. Unsent buffered output is discarded. 0; 87 without a handler or when
 * called from the handler's own notification. */
KXCOMIO_API uint16_t CommKillBuffHandler(CommPort* pPort, uint16_t* pusLength, void** ppBuffer);

/* Replaces the notification; the previous callback and value go to the (required) outputs.
 * 0; 87 without a handler or a null output (outputs untouched). */
KXCOMIO_API uint16_t CommRegNotify(CommPort* pPort, PFNBUFFNOTIFY pfnNotify, uint32_t ulValue, PFNBUFFNOTIFY* ppfnOld,
                                   uint32_t* pulOldValue);

/* Sets the calling thread's priority class (PRTYC_*, 0 keeps it) and moves its level by delta
 * (-31..+31). Called from the notification it acts on the handler thread. 0; 307 bad class;
 * 304 bad delta; 87 without a handler. */
KXCOMIO_API uint16_t CommSetHandlerPrty(CommPort* pPort, uint16_t usClass, int16_t sDelta);

/* The calling thread's priority word (class high byte, level low byte). 0; 87 without a
 * handler or a null output. */
KXCOMIO_API uint16_t CommGetHandlerPrty(CommPort* pPort, uint16_t* pusPriority);

/* The next input byte (0..255), waiting up to lTimeout ms (COMM_WAIT_FOREVER: no limit,
 * 0: no wait); 65535 when nothing came in time or without a handler. */
KXCOMIO_API uint16_t CommReadBuffChr(CommPort* pPort, int32_t lTimeout);

/* Reads exactly usWanted bytes, each wait for input limited by lTimeout ms. 0 when all came;
 * 65535 on a time-out (the bytes delivered so far are in the buffer and *pusGot); 87 without
 * a handler or with a null buffer (*pusGot 0). */
KXCOMIO_API uint16_t CommReadBuffString(CommPort* pPort, int32_t lTimeout, void* pBuffer, uint16_t usWanted,
                                        uint16_t* pusGot);

/* Moves all pending bytes, in arrival order, to pBuffer and returns their number; with a null
 * buffer only returns the pending count. The buffer must hold every byte that may be pending
 * by then: the input ring's size, or the count the notification was given when called from
 * the notification (the count cannot grow while it runs). 0 without a handler. */
KXCOMIO_API uint16_t CommGetBuffData(CommPort* pPort, void* pBuffer);

/* The pending count; 0 without a handler. */
KXCOMIO_API uint16_t CommQBuffPending(CommPort* pPort);

/* Puts the last usCount bytes read back in front of the input. When they do not all fit
 * (more than ring size minus pending), fPartial nonzero puts back as many as fit, zero puts
 * back none. Returns the number put back; 0 without a handler. */
KXCOMIO_API uint16_t CommUngetBuffData(CommPort* pPort, uint16_t usCount, uint16_t fPartial);

/* Discards pending input, and for a device the driver's input queue. 0, also without a
 * handler. */
KXCOMIO_API uint16_t CommPurgeInBuff(CommPort* pPort);

/* As CommPurgeInBuff; with fKeepLocked nonzero the calling thread keeps the handler's lock
 * (no input is stored, other threads' handler calls wait) until CommReleaseInBuf. */
KXCOMIO_API uint16_t CommPurgeInBuff2(CommPort* pPort, uint16_t fKeepLocked);

/* Releases the lock kept by CommPurgeInBuff2 once: 0; 288 when the calling thread does not
 * hold it; 0 without a handler. */
KXCOMIO_API uint16_t CommReleaseInBuf(CommPort* pPort);

/* Appends one byte to the output area: 0; 111 when it is full; 87 without a handler. */
KXCOMIO_API uint16_t CommBufferByte(CommPort* pPort, uint8_t bByte);

/* Appends a string, which must leave at least one byte of the area free: 0; 111 when it does
 * not fit (nothing appended); 87 without a handler or with null data and a length. */
KXCOMIO_API uint16_t CommBufferString(CommPort* pPort, const void* pData, uint16_t usLength);

/* Sends the output area with CommWriteStr in writes of at most 4096 bytes, giving up at the
 * fifth write that takes nothing or at a write that takes nothing and leaves an error. The
 * area is empty afterwards in every case. 0, also without a handler. */
KXCOMIO_API uint16_t CommFlushOutBuff(CommPort* pPort);

/* Empties the output area, and for a device the driver's output queue. 0, also without a
 * handler. */
KXCOMIO_API uint16_t CommPurgeOutBuff(CommPort* pPort);

#ifdef __cplusplus
}
#endif

#endif
