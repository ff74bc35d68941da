#include "xfer/zframe_escape.h"

#include <array>
#include <cstring>

#include "xfer/zframe_defs.h"
#include "xfer/zframe_scan.h"

namespace kxcomio::zm {
namespace {

enum class EscapeClass : uint8_t { Plain, Always, CarriageReturn, Control };

constexpr std::array<EscapeClass, 256> makeClassTable()
{
    std::array<EscapeClass, 256> t{};
    for (int b = 0; b < 256; ++b) {
        if (b & 0x60) {
            t[b] = EscapeClass::Plain;
            continue;
        }
        switch (b & 0x7F) {
        case 0x10:
        case kXon:
        case kXoff:
        case kZDle: t[b] = EscapeClass::Always; break;
        case 0x0D: t[b] = EscapeClass::CarriageReturn; break;
        default: t[b] = EscapeClass::Control; break;
        }
    }
    return t;
}

constexpr std::array<EscapeClass, 256> kClass = makeClassTable();

} // namespace

bool ZEscaper::needsEscape(uint8_t b) const
{
    switch (kClass[b]) {
    case EscapeClass::Plain: return false;
    case EscapeClass::Always: return true;
    case EscapeClass::CarriageReturn: return escapeAll_ || (last_ & 0x7F) == '@';
    case EscapeClass::Control: return escapeAll_;
    }
    return false;
}

size_t ZEscaper::escapeByte(uint8_t b, uint8_t* out)
{
    if (!needsEscape(b)) {
        out[0] = b;
        last_ = b;
        return 1;
    }
    out[0] = kZDle;
    out[1] = uint8_t(b ^ 0x40);
    last_ = out[1];
    return 2;
}

// Runs of bytes that pass unchanged are found by the scan and copied whole; only the bytes
// of the scan set go through the rules one at a time.
size_t ZEscaper::escape(std::span<const uint8_t> in, uint8_t* out)
{
    const ZScanSet set = escapeAll_ ? ZScanSet::Control : ZScanSet::Escaped;
    uint8_t* const start = out;
    while (!in.empty()) {
        const size_t run = plainRunLength(in, set);
        if (run > 0) {
            std::memcpy(out, in.data(), run);
            out += run;
            last_ = in[run - 1];
            in = in.subspan(run);
            if (in.empty())
                break;
        }
        out += escapeByte(in.front(), out);
        in = in.subspan(1);
    }
    return size_t(out - start);
}

} // namespace kxcomio::zm
