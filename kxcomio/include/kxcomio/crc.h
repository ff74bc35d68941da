/* Check values (CRC-16, CRC-32) and the file-system query.
 *
 * Principles of operation: the check calls are pure functions over the caller's bytes and may
 * run on any thread. QFileSystem names the file system a drive number stands for; on Linux
 * drive 0 is the file system of the current directory (see docs/platform.md). */
#ifndef KXCOMIO_CRC_H
#define KXCOMIO_CRC_H

#include "kxcomio/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* CRC-16/XMODEM (polynomial 0x1021, register starts at 0, no final XOR) of usLength bytes.
 * "123456789" gives 0x31C3, "abc" 0x9DD6, no bytes 0. */
KXCOMIO_API uint16_t CrcCrc16(const void* pData, uint16_t usLength);

/* Reflected CRC-32 (polynomial 0xEDB88320, register starts at 0xFFFFFFFF, no final XOR; the
 * complement of the common CRC-32) of ulLength bytes. "123456789" gives 0x340BC6D9,
 * "abc" 0xCADBBE3D, no bytes 0xFFFFFFFF. */
KXCOMIO_API uint32_t CrcCrc32(const void* pData, uint32_t ulLength);

/* Name of the file system of a drive (0 current, 1 A, 2 B, ...).
 * pcbName: on entry the capacity of pszName (may be null: then pszName is not used); on return
 * the length of the name with its terminating zero, or 0 when it did not fit.
 * pfFat (required): 1 when the name is exactly "FAT" (8.3 names), else 0.
 * Returns 0, 87 for a missing pfFat or a capacity without a buffer, 8 without memory, or the
 * system's code for a drive that cannot be queried. */
KXCOMIO_API uint16_t QFileSystem(uint16_t usDrive, uint16_t* pcbName, char* pszName, uint32_t* pfFat);

#ifdef __cplusplus
}
#endif

#endif
