// Conversions between the clock's date-and-time record and the container's date and time.
#include "kxwinutl/dialog.h"

extern "C" {

KXWINUTL_API CDATE* UtilDateTime2CDATE(CDATE* pcdate, const DATETIME* pdt)
{
    pcdate->day = pdt->day;
    pcdate->month = pdt->month;
    pcdate->year = pdt->year;
    return pcdate;
}

KXWINUTL_API CTIME* UtilDateTime2CTIME(CTIME* pctime, const DATETIME* pdt)
{
    pctime->hours = pdt->hours;
    pctime->minutes = pdt->minutes;
    pctime->seconds = pdt->seconds;
    return pctime;
}

KXWINUTL_API DATETIME* UtilCDATETIME2DateTime(const CDATE* pcdate, const CTIME* pctime, DATETIME* pdt)
{
    pdt->day = pcdate->day;
    pdt->month = pcdate->month;
    pdt->year = pcdate->year;
    pdt->hours = pctime->hours;
    pdt->minutes = pctime->minutes;
    pdt->seconds = pctime->seconds;
    return pdt;
}
}
