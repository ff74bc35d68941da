/* Device I/O controls of the asynchronous serial driver.
 *
 * Principles of operation
 * - Each IOCtl call issues one request on a device handle (the hPort of a CommPort opened on a
 *   serial device, widened to 32 bits) and returns 0 or the system's code. They never touch a
 *   CommPort; the port calls (port.h) are built on them.
 * - The device control block, the line control and the rates are kept per handle, so a record
 *   read with a Get call and written back unchanged with the matching Set call changes
 *   nothing. On Linux the requests are carried out with termios2 and the tty ioctls (see
 *   docs/ports.md); a pty takes rate and format but refuses modem-line and break requests
 *   with the system's code (ENOTTY).
 * - A handle the library did not open (CommOpen*, CommReOpen) gives EBADF; a handle of a pipe
 *   or of a device without serial driver gives ENOTTY. A null record pointer gives 87.
 * - Requests on one handle may come from two threads (a buffered handler reading while the
 *   application writes or changes settings); each request is atomic. */
#ifndef KXCOMIO_IOCTL_H
#define KXCOMIO_IOCTL_H

#include "kxcomio/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* Device control block, 11 bytes, little-endian. */
typedef struct DeviceControlBlock {
    uint16_t usWriteTimeout; /* hundredths of a second; the wait is one hundredth longer */
    uint16_t usReadTimeout;  /* same unit */
    uint8_t fbCtlHndShake;   /* bits 0-1 DTR mode (00 off, 01 on, 10 input handshake);
                                      bit 3 CTS, bit 4 DSR, bit 5 DCD output handshaking;
                                      bit 6 DSR input sensitivity */
    uint8_t fbFlowReplace;   /* bit 0 XON/XOFF on output, bit 1 on input; bit 2 error
                                      replacement; bit 3 null stripping; bit 4 break
                                      replacement; bit 5 full-duplex receive flow; bits 6-7 RTS
                                      mode (00 off, 01 on, 10 input handshake, 11 toggling) */
    uint8_t fbTimeout;       /* bit 0 infinite write time-out; bits 1-2 read mode (01
                                      normal, 10 wait for something, 11 no wait); bits 3-4
                                      extended buffering (00 none in hardware, 01 off, 10 on,
                                      11 auto); bits 5-6 receive trigger; bit 7 transmit load */
    uint8_t bErrorReplacementChar;
    uint8_t bBreakReplacementChar;
    uint8_t bXONChar;
    uint8_t bXOFFChar;
} DeviceControlBlock;

/* Line control: 3 bytes when set, 4 when read. */
typedef struct LineControl {
    uint8_t bDataBits;   /* 5 to 8 */
    uint8_t bParity;     /* 0 none, 1 odd, 2 even, 3 mark, 4 space */
    uint8_t bStopBits;   /* 0 one, 1 one and a half, 2 two */
    uint8_t fTransBreak; /* when read: nonzero while a break is being sent */
} LineControl;

/* One extended bit rate: 32-bit bits per second and a fraction (always 0). */
typedef struct ExtBitRate {
    uint32_t ulBitRate;
    uint8_t bFraction;
} ExtBitRate;

/* What the driver reports for the extended rate (15 bytes). */
typedef struct ExtBitRateInfo {
    ExtBitRate current;
    ExtBitRate minimum;
    ExtBitRate maximum;
} ExtBitRateInfo;

/* Modem-control masks: a 1 in bOnMask raises the line, a 0 in bOffMask lowers it
 * (bit 0 DTR, bit 1 RTS); lines named in neither stay as they are. */
typedef struct ModemControl {
    uint8_t bOnMask;
    uint8_t bOffMask;
} ModemControl;

/* Input queue: bytes waiting and the size of the driver's queue. */
typedef struct InQueueInfo {
    uint16_t cch;
    uint16_t cb;
} InQueueInfo;

#pragma pack(pop)

/* Selectors of IOCtlGetBaudExtended. */
#define EXTRATE_CURRENT 0
#define EXTRATE_MINIMUM 0xFFFF
#define EXTRATE_MAXIMUM 1

/* Bits of the modem-input byte, the modem-output byte and the event word. */
#define MODEMIN_CTS 0x10
#define MODEMIN_DSR 0x20
#define MODEMIN_RI 0x40
#define MODEMIN_DCD 0x80
#define MODEMOUT_DTR 0x01
#define MODEMOUT_RTS 0x02
#define EVENT_CHAR_RECEIVED 0x0001
#define EVENT_LAST_CHAR_SENT 0x0004
#define EVENT_CTS_CHANGED 0x0008
#define EVENT_DSR_CHANGED 0x0010
#define EVENT_DCD_CHANGED 0x0020
#define EVENT_BREAK 0x0040
#define EVENT_LINE_ERROR 0x0080
#define EVENT_RING 0x0100

/* Rate as a 16-bit value (sent as given; rates above 65535 read back as 65535). */
KXCOMIO_API uint16_t IOCtlSetBaud(uint32_t hDevice, uint16_t usRate);
KXCOMIO_API uint16_t IOCtlGetBaud(uint32_t hDevice, uint16_t* pusRate);
/* Any rate the driver takes (termios2). */
KXCOMIO_API uint16_t IOCtlSetBaudExtended(uint32_t hDevice, uint32_t ulRate);
/* Stores the current (selector 0), minimum (0xFFFF) or maximum (1) rate; any other selector
 * stores nothing and still returns the driver's code. */
KXCOMIO_API uint16_t IOCtlGetBaudExtended(uint32_t hDevice, uint32_t* pulRate, uint16_t usSelector);
KXCOMIO_API uint16_t IOCtlSetLineCtl(uint32_t hDevice, const LineControl* pLine);
KXCOMIO_API uint16_t IOCtlGetLineCtl(uint32_t hDevice, LineControl* pLine);
KXCOMIO_API uint16_t IOCtlSetDCBInfo(uint32_t hDevice, const DeviceControlBlock* pDcb);
KXCOMIO_API uint16_t IOCtlGetDCBInfo(uint32_t hDevice, DeviceControlBlock* pDcb);
/* Sends one byte ahead of queued output (on Linux: written at once). */
KXCOMIO_API uint16_t IOCtlTransmitImm(uint32_t hDevice, uint8_t bChar);
/* Start and end a break; the COM error word (bit 0 receive queue overrun, bit 1 hardware
 * overrun, bit 2 parity, bit 3 framing error since the last such request) goes to *pusComErr. */
KXCOMIO_API uint16_t IOCtlSetBreakOn(uint32_t hDevice, uint16_t* pusComErr);
KXCOMIO_API uint16_t IOCtlSetBreakOff(uint32_t hDevice, uint16_t* pusComErr);
KXCOMIO_API uint16_t IOCtlSetModemCtl(uint32_t hDevice, const ModemControl* pMasks);
KXCOMIO_API uint16_t IOCtlGetModemOutput(uint32_t hDevice, uint8_t* pbLines);
KXCOMIO_API uint16_t IOCtlGetModemInput(uint32_t hDevice, uint8_t* pbLines);
/* COM status byte: bit 0 output waits for CTS, 1 for DSR, 2 for DCD, 5 a break is being sent. */
KXCOMIO_API uint16_t IOCtlGetCommStatus(uint32_t hDevice, uint8_t* pbStatus);
/* Transmit status byte: bits 0 and 1 set while output is queued. */
KXCOMIO_API uint16_t IOCtlGetLineStatus(uint32_t hDevice, uint8_t* pbStatus);
KXCOMIO_API uint16_t IOCtlGetInQueueCount(uint32_t hDevice, InQueueInfo* pQueue);
/* Events (EVENT_*) since the word was last read; reading clears it. */
KXCOMIO_API uint16_t IOCtlGetEventWord(uint32_t hDevice, uint16_t* pusEvents);
KXCOMIO_API uint16_t IOCtlFlushInQueue(uint32_t hDevice);
KXCOMIO_API uint16_t IOCtlFlushOutQueue(uint32_t hDevice);

#ifdef __cplusplus
}
#endif

#endif
