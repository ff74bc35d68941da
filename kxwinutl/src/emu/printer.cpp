// The VT100 printer file: auto print, print screen and the printer controller.
//
//   printer controller   after CSI 5 i: every byte goes to the printer file (NUL, XON, XOFF
//                        dropped) until CSI 4 i; the bytes of a possible CSI 4 i / 5 i are
//                        held in the work buffer until they are known
//
// The file is opened for appending, so that an existing file is never partly overwritten, and
// locked against other writers while it is open.
#include "emu/engine.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kxwinutl::emu {

namespace {

int descriptor(const EmulationState* st) { return int(st->hPrinter) - 1; }

void discardCollected(EmulationState* st) { st->usCollected = 0; }

void flushCollected(EmulationState* st)
{
    printerWrite(st, st->pLine, st->usCollected);
    st->usCollected = 0;
}

void collect(EmulationState* st, uint8_t b) { st->pLine[st->usCollected++] = b; }

bool collectedIsEscBracket(const EmulationState* st)
{
    return st->usCollected >= 2 && st->pLine[0] == 27 && st->pLine[1] == '[';
}

// The number of ESC [ digits... collected so far (saturating).
unsigned collectedNumber(const EmulationState* st)
{
    unsigned n = 0;
    for (uint16_t i = 2; i < st->usCollected && n < 100000; ++i)
        n = n * 10 + unsigned(st->pLine[i] - '0');
    return n;
}

void printerControllerEnd(EmulationState* st)
{
    if (!(st->fbPrinter & kPrinterAuto))
        printerClose(st);
    toGround(st);
}

} // namespace

bool printerIsOpen(const EmulationState* st) { return st->hPrinter != 0; }

bool printerOpen(EmulationState* st)
{
    if (printerIsOpen(st))
        return true;
    if (!st->pszPrinter || !*st->pszPrinter)
        return false;
    int fd = open(st->pszPrinter, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    st->hPrinter = uint32_t(fd) + 1;
    return true;
}

void printerClose(EmulationState* st)
{
    if (!printerIsOpen(st))
        return;
    close(descriptor(st));
    st->hPrinter = 0;
}

void printerWrite(EmulationState* st, const uint8_t* data, size_t size)
{
    if (!printerIsOpen(st))
        return;
    while (size > 0) {
        ssize_t n = write(descriptor(st), data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

void printRow(EmulationState* st, uint16_t row, uint8_t control)
{
    uint16_t cb = st->usCols;
    if (outReadCharStr(st, st->pLine, &cb, row, st->usLeft) == 0)
        printerWrite(st, st->pLine, cb);
    const uint8_t end[2] = {'\r', control};
    printerWrite(st, end, 2);
}

void autoPrintRow(EmulationState* st, uint8_t control)
{
    if (printerIsOpen(st) && (st->fbPrinter & kPrinterAuto))
        printRow(st, st->usCurRow, control);
}

void setAutoPrint(EmulationState* st, bool on)
{
    if (on) {
        if (!(st->fbPrinter & kPrinterAuto) && printerOpen(st))
            st->fbPrinter |= kPrinterAuto;
    } else {
        printerClose(st);
        st->fbPrinter &= uint16_t(~kPrinterAuto);
    }
}

void printScreen(EmulationState* st)
{
    if (!printerOpen(st))
        return;
    bool extent = (st->fbPrinter & kPrinterExtent) != 0;
    uint16_t first = extent ? st->usRegionTop : st->usTop;
    uint16_t last = extent ? st->usRegionBottom : lastRow(st);
    for (uint16_t row = first; row <= last; ++row)
        printRow(st, row, '\n');
    if (!(st->fbPrinter & kPrinterAuto))
        printerClose(st);
}

void enterPrinterController(EmulationState* st)
{
    if (!printerOpen(st))
        return;
    st->usCollected = 0;
    st->pfnState = statePrinterController;
}

void statePrinterController(EmulationState* st, uint8_t b)
{
    if (b == 0 || b == 17 || b == 19)
        return;
    if (b == 27) {
        flushCollected(st);
        collect(st, b);
        return;
    }
    if (st->usCollected == 1 && b == '[') {
        collect(st, b);
        return;
    }
    if (collectedIsEscBracket(st) && b >= '0' && b <= '9') {
        if (st->usCollected < st->cbLine) {
            collect(st, b);
        } else {
            // A run of digits longer than the work buffer is no control sequence of ours.
            flushCollected(st);
            printerWrite(st, &b, 1);
        }
        return;
    }
    if (collectedIsEscBracket(st) && st->usCollected > 2 && b == 'i') {
        unsigned n = collectedNumber(st);
        if (n == 4) {
            discardCollected(st);
            printerControllerEnd(st);
            return;
        }
        if (n == 5) {
            discardCollected(st);
            return;
        }
    }
    flushCollected(st);
    printerWrite(st, &b, 1);
}

} // namespace kxwinutl::emu
