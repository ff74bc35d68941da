/* A C program that uses the communications library through its public header only. It prints
 * the check values of "123456789" and "abc"; the test compares them with the known values. */
#include <stdio.h>
#include <string.h>

#include "kxcomio.h"

static void printChecks(const char* text)
{
    printf("%s crc16=%04X crc32=%08X\n", text, (unsigned)CrcCrc16(text, (uint16_t)strlen(text)),
           (unsigned)CrcCrc32(text, (uint32_t)strlen(text)));
}

int main(void)
{
    printf("version=%u\n", (unsigned)Serlyn2Version());
    printChecks("123456789");
    printChecks("abc");
    Comm_ClearErr(NULL);
    printf("error=%u\n", (unsigned)Comm_Err(NULL));
    return 0;
}
