/* A C program linked against libkxtcpip.so through its public header only: it initialises the
 * service and asks it to open a malformed name and an unknown handle. */
#include <stdio.h>

#include "kxtcpip.h"

int main(void)
{
    uint16_t handle = 77;
    uint16_t count = 5;
    char buffer[4];
    printf("init=%u\n", (unsigned)KXTCPIP_INITIALIZE());
    unsigned status = KXTCPIP_OPENSOCKET("AF_INET:nowhere", &handle);
    printf("open=%u handle=%u\n", status, (unsigned)handle);
    status = KXTCPIP_READSOCKET(9, buffer, sizeof buffer, &count);
    printf("read=%u count=%u char=%u\n", status, (unsigned)count, (unsigned)KXTCPIP_READSOCKETCHAR(9));
    printf("fd=%d\n", KXTCPIP_SOCKETDESCRIPTOR(9));
    return 0;
}
