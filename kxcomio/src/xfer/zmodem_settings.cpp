#include "xfer/zmodem_settings.h"

namespace kxcomio::zm {

uint16_t defaultBlockSize(uint16_t lineSpeed)
{
    if (lineSpeed == 300)
        return 256;
    if (lineSpeed == 1200)
        return 512;
    return 1024;
}

ZModemSettings makeZModemSettings(const XferZModemOptions* options, uint16_t lineSpeed, bool takeLargerBlock)
{
    ZModemSettings s;
    s.lineSpeed = lineSpeed ? lineSpeed : 38400;
    s.blockSize = defaultBlockSize(s.lineSpeed);
    uint32_t garbage = 1400;
    if (options) {
        if (options->usTimeout >= 10 && options->usTimeout <= 10000)
            s.linkTimeoutMs = options->usTimeout;
        if (options->usGarbageLimit)
            garbage = options->usGarbageLimit;
        const uint16_t asked = options->usBlockSize;
        if (asked >= 24 && asked <= 8192 && (asked < s.blockSize || takeLargerBlock))
            s.blockSize = asked;
    }
    s.garbageLimit = garbage + s.lineSpeed;
    s.maxBlockSize = s.blockSize;
    return s;
}

} // namespace kxcomio::zm
