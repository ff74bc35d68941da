// Status reports, the abort check and the file-exists question of the transfer frame: the
// calls through which an engine reaches the application's callbacks.
#include "xfer/frame.h"

#include "frame/settings.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kxcomio {

namespace {

// A callback registered in its longer form (XF_PASSCONTEXT), called as what it really is.
template <typename Real, typename Declared>
Real asRegistered(Declared function)
{
    return reinterpret_cast<Real>(reinterpret_cast<void (*)()>(function));
}

bool passesContext(const XferControl* control) { return (control->fsFlags & XF_PASSCONTEXT) != 0; }

} // namespace

void XferReport(const XferControl* control, uint16_t msg, const void* datum)
{
    if (control == nullptr || control->pfnStatus == nullptr)
        return;
    if (passesContext(control)) {
        using WithContext = uint32_t (*)(uint16_t, const void*, XferControl*);
        asRegistered<WithContext>(control->pfnStatus)(msg, datum, const_cast<XferControl*>(control));
    } else {
        control->pfnStatus(msg, datum);
    }
}

uint32_t XferKeyboardAbort()
{
    // The console stands in for the old keyboard: only a terminal on standard input counts,
    // and a key other than Escape is taken and ignored.
    uint16_t mode = librarySettings().abortCheckMode;
    if (mode == 0 || !isatty(STDIN_FILENO))
        return kXferGoOn;
    struct pollfd waiting {
        STDIN_FILENO, POLLIN, 0
    };
    if (poll(&waiting, 1, 0) <= 0 || (waiting.revents & POLLIN) == 0)
        return kXferGoOn;
    int available = 0;
    if (ioctl(STDIN_FILENO, FIONREAD, &available) != 0 || available <= 0)
        return kXferGoOn;
    uint32_t answer = kXferGoOn;
    while (available-- > 0) {
        unsigned char key = 0;
        if (read(STDIN_FILENO, &key, 1) != 1)
            break;
        if (key == kESC)
            answer = kXferAbortWithCancel;
    }
    return answer;
}

uint32_t XferCheckAbortWith(PFNXFERABORTCHECK check, bool passContext, const void* context)
{
    if (check == nullptr)
        return XferKeyboardAbort();
    if (passContext) {
        using WithContext = uint32_t (*)(void*);
        return asRegistered<WithContext>(check)(const_cast<void*>(context));
    }
    return check();
}

uint32_t XferCheckAbort(const XferControl* control)
{
    if (control == nullptr)
        return XferKeyboardAbort();
    return XferCheckAbortWith(control->pfnAbortCheck, passesContext(control), control);
}

uint32_t XferAskFileExists(const XferControl* control, const char* path)
{
    if (passesContext(control)) {
        using WithContext = uint32_t (*)(const char*, XferControl*);
        return asRegistered<WithContext>(control->pfnFileExists)(path, const_cast<XferControl*>(control));
    }
    return control->pfnFileExists(path);
}

} // namespace kxcomio
