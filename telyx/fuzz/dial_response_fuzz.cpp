// The modem's response lines as WaitForOK reads them, on any bytes: a line never grows past
// the command buffer, and "OK" is recognised exactly when the characters since the last
// carriage return, line feeds left out, are O and K.
#include "core/dial_sequence.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace telyx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResponseLine line;
    std::string reference;
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        bool expectOk = false;
        if (c == '\r') {
            expectOk = reference == "OK";
            reference.clear();
        } else if (c != '\n') {
            reference += c;
        }
        if (line.take(c) != expectOk)
            std::abort();
        if (line.size() > kCommandBufferChars)
            std::abort();
    }
    return 0;
}
