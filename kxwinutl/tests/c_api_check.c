/* A C program that uses the window utility library through its public header only. */
#include <stdio.h>
#include <string.h>

#include "kxwinutl.h"

int main(void)
{
    char* block = (char*)AllocMem_s(100);
    char* same;
    unsigned freed;
    if (!block)
        return 1;
    strcpy(block, "page");
    same = (char*)ReAllocMem(block, 4000);
    printf("kept=%d text=%s ", same == block, same);
    freed = (unsigned)FreeMem(same);
    printf("free=%u\n", freed);
    return 0;
}
