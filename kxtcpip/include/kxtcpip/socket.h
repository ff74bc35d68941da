/* The socket service: TCP connections named "AF_INET:host:port" or "AF_INET6:host:port".
 *
 * Principles of operation
 * - The communications library loads this library by name when the first socket port is
 *   opened and calls it only through these entry points, which it looks up by name. Any
 *   program may call them too.
 * - A connection is known by a 16-bit handle (1..65535; 0 is never given out). The handle
 *   belongs to the caller from KXTCPIP_OPENSOCKET until KXTCPIP_CLOSESOCKET.
 * - No call waits for input: a read that finds nothing returns count 0 with status 0. When
 *   the peer has closed the connection and everything it sent has been read, a read fails
 *   with EIO (5), as a read on a serial line that hung up does.
 * - Writes take everything they are given, waiting for room while the connection's send
 *   buffer is full; when the peer takes nothing for 60 seconds the write returns with the
 *   count taken so far (status 0), as a serial write with its write time-out does.
 * - Statuses are 0 or a system errno value (see docs/ports.md for the ones an open gives).
 * - Calls on different handles may run on any threads; on one handle one thread may read
 *   while another writes. Close a handle only when no other thread is using it.
 */
#ifndef KXTCPIP_SOCKET_H
#define KXTCPIP_SOCKET_H

#include "kxtcpip/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Value KXTCPIP_READSOCKETCHAR returns when no byte is waiting (or the handle is unknown). */
#define KXTCPIP_NO_CHAR 0xFFFF

/* Makes the service ready: 0. */
KXTCPIP_API uint16_t KXTCPIP_INITIALIZE(void);

/* Connects to the port named pszName and puts its handle in *pusSocket: 0; EINVAL for a
 * malformed name (the port must be a decimal 1..65535, an IPv6 literal sits in brackets);
 * ENXIO when the host has no address; ECONNREFUSED, ETIMEDOUT (after 10 seconds),
 * ENETUNREACH and the like when no address answers; EMFILE when 65535 connections are
 * open. *pusSocket is left alone on failure. */
KXTCPIP_API uint16_t KXTCPIP_OPENSOCKET(const char* pszName, uint16_t* pusSocket);

/* Closes the connection (input still waiting is discarded first): 0; EBADF for an unknown
 * handle. */
KXTCPIP_API uint16_t KXTCPIP_CLOSESOCKET(uint16_t usSocket);

/* Bytes that can be read now without waiting, at most 65535; 0 for an unknown handle. */
KXTCPIP_API uint16_t KXTCPIP_QUERYSOCKETCHARREADY(uint16_t usSocket);

/* Reads what is waiting, at most usSize bytes, into pBuffer; *pusCount gets the number read.
 * 0 (also when nothing was waiting); EIO once the peer has closed and nothing is left; EBADF
 * for an unknown handle; EINVAL for a null count, or a null buffer with a size. */
KXTCPIP_API uint16_t KXTCPIP_READSOCKET(uint16_t usSocket, void* pBuffer, uint16_t usSize, uint16_t* pusCount);

/* The next byte (0..255), or KXTCPIP_NO_CHAR when none is waiting, the peer has closed or
 * the handle is unknown. */
KXTCPIP_API uint16_t KXTCPIP_READSOCKETCHAR(uint16_t usSocket);

/* Writes usLength bytes; *pusCount gets the number taken. 0 (the count is short only when the
 * peer took nothing for 60 seconds); EPIPE or ECONNRESET when the peer is gone (the process
 * gets no SIGPIPE); EBADF for an unknown handle; EINVAL for a null count, or null data with
 * a length. */
KXTCPIP_API uint16_t KXTCPIP_WRITESOCKET(uint16_t usSocket, const void* pData, uint16_t usLength, uint16_t* pusCount);

/* Writes the low 8 bits of usChar: 0, or the status of a failed write (ETIMEDOUT when the
 * byte could not be sent for 60 seconds). */
KXTCPIP_API uint16_t KXTCPIP_WRITESOCKETCHAR(uint16_t usSocket, uint16_t usChar);

/* Discards the input waiting now, without waiting for more: 0; EBADF for an unknown handle. */
KXTCPIP_API uint16_t KXTCPIP_FLUSHSOCKETINQUEUE(uint16_t usSocket);

/* The descriptor behind the handle, for poll(), or -1 for an unknown handle. The descriptor
 * stays the service's: do not read, write or close it. */
KXTCPIP_API int KXTCPIP_SOCKETDESCRIPTOR(uint16_t usSocket);

#ifdef __cplusplus
}
#endif

#endif
