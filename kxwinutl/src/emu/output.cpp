// The output-function table: one per process, by default the VIO calls themselves.
#include "emu/output.h"

namespace kxwinutl::emu {

const std::array<PFNEMUVIO, kSlotCount> g_defaultOutput = {
    reinterpret_cast<PFNEMUVIO>(&VioGetBuf),      reinterpret_cast<PFNEMUVIO>(&VioShowBuf),
    reinterpret_cast<PFNEMUVIO>(&VioGetCurPos),   reinterpret_cast<PFNEMUVIO>(&VioSetCurPos),
    reinterpret_cast<PFNEMUVIO>(&VioGetCurType),  reinterpret_cast<PFNEMUVIO>(&VioSetCurType),
    reinterpret_cast<PFNEMUVIO>(&VioGetMode),     reinterpret_cast<PFNEMUVIO>(&VioSetMode),
    reinterpret_cast<PFNEMUVIO>(&VioReadCellStr), reinterpret_cast<PFNEMUVIO>(&VioReadCharStr),
    reinterpret_cast<PFNEMUVIO>(&VioWrtCellStr),  reinterpret_cast<PFNEMUVIO>(&VioScrollDn),
    reinterpret_cast<PFNEMUVIO>(&VioScrollUp),    reinterpret_cast<PFNEMUVIO>(&VioScrollLf),
    reinterpret_cast<PFNEMUVIO>(&VioScrollRt),    reinterpret_cast<PFNEMUVIO>(&VioWrtNCell),
};

std::array<PFNEMUVIO, kSlotCount> g_output = g_defaultOutput;

} // namespace kxwinutl::emu

extern "C" KXWINUTL_API uint16_t EmuRegisterVioFn(uint16_t usSlot, PFNEMUVIO pfn)
{
    using namespace kxwinutl::emu;
    if (usSlot >= kSlotCount)
        return 87;
    g_output[usSlot] = pfn ? pfn : g_defaultOutput[usSlot];
    kxwinutl::vio::bumpGeneration(); // emulations drop what they knew of the slots
    return 0;
}
