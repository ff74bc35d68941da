// Why this file exists: the old asynchronous serial driver took rate, format, flow control,
// modem lines and breaks as I/O-control requests; on Linux the same work is spread over
// termios2 (any rate through BOTHER), TIOCMGET/TIOCMBIS/TIOCMBIC (DTR, RTS and the modem
// inputs), TIOCSBRK/TIOCCBRK, TIOCGICOUNT (break and error counters), TIOCOUTQ and TCFLSH.
// termios2 comes from the kernel's headers, which clash with <termios.h>, so this file
// includes only the kernel's. A pty takes the termios requests but refuses the modem-line,
// break-counter and break requests with the system's code (ENOTTY), as a device without
// modem lines would.
#include "platform/termios_device.h"

#include <asm/termbits.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fd_channel.h"

namespace kxcomio::platform {
namespace {

int request(int fd, unsigned long what, void* argument) { return ::ioctl(fd, what, argument) == 0 ? 0 : errno; }

tcflag_t sizeFlag(uint8_t dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

class TtyChannel final : public FdChannel, public SerialDriver {
public:
    TtyChannel(int fd, const termios2& original, bool owned) : FdChannel(fd), original_(original), owned_(owned) { }
    ~TtyChannel() override
    {
        if (!owned_)
            detach();
    }

    ChannelType type() const override { return ChannelType::Device; }
    SerialDriver* serial() override { return this; }

    int close() override
    {
        if (!owned_) {
            detach();
            return 0;
        }
        if (fd_ >= 0)
            ::ioctl(fd_, TCSETS2, &original_); // leave the tty's own settings as found
        return FdChannel::close();
    }

    int readRate(uint32_t& bps) override
    {
        termios2 t{};
        if (const int e = request(fd_, TCGETS2, &t))
            return e;
        bps = t.c_ospeed;
        return 0;
    }

    int writeRate(uint32_t bps) override
    {
        termios2 t{};
        if (const int e = request(fd_, TCGETS2, &t))
            return e;
        t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
        t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
        t.c_ospeed = t.c_ispeed = bps;
        return request(fd_, TCSETS2, &t);
    }

    void rateLimits(uint32_t& minimum, uint32_t& maximum) const override
    {
        minimum = 50;
        maximum = 4000000;
    }

    int readFormat(LineFormat& format) override
    {
        termios2 t{};
        if (const int e = request(fd_, TCGETS2, &t))
            return e;
        switch (t.c_cflag & CSIZE) {
        case CS5: format.dataBits = 5; break;
        case CS6: format.dataBits = 6; break;
        case CS7: format.dataBits = 7; break;
        default: format.dataBits = 8; break;
        }
        if (!(t.c_cflag & PARENB))
            format.parity = 0;
        else if (t.c_cflag & CMSPAR)
            format.parity = (t.c_cflag & PARODD) ? 3 : 4;
        else
            format.parity = (t.c_cflag & PARODD) ? 1 : 2;
        format.stopBits = (t.c_cflag & CSTOPB) ? 2 : 0;
        return 0;
    }

    int writeFormat(const LineFormat& format) override
    {
        if (format.dataBits < 5 || format.dataBits > 8 || format.parity > 4 || format.stopBits > 2)
            return EINVAL;
        termios2 t{};
        if (const int e = request(fd_, TCGETS2, &t))
            return e;
        t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
        t.c_cflag |= sizeFlag(format.dataBits);
        switch (format.parity) {
        case 1: t.c_cflag |= PARENB | PARODD; break;
        case 2: t.c_cflag |= PARENB; break;
        case 3: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
        case 4: t.c_cflag |= PARENB | CMSPAR; break;
        default: break;
        }
        if (format.stopBits != 0)
            t.c_cflag |= CSTOPB; // 1.5 stop bits exist only with 5 data bits, where CSTOPB gives them
        if (const int e = request(fd_, TCSETS2, &t))
            return e;
        // A driver may keep what it cannot do (a pty stays 8 bits without parity) without
        // saying so: a format that did not take is refused rather than reported as set.
        LineFormat now;
        if (const int e = readFormat(now))
            return e;
        const bool took = now.dataBits == format.dataBits && now.parity == format.parity &&
            (now.stopBits != 0) == (format.stopBits != 0);
        return took ? 0 : EINVAL;
    }

    int readFlow(FlowControl& flow) override
    {
        termios2 t{};
        if (const int e = request(fd_, TCGETS2, &t))
            return e;
        flow.ctsOutput = flow.rtsInput = (t.c_cflag & CRTSCTS) != 0;
        flow.dcdOutput = !(t.c_cflag & CLOCAL);
        flow.dsrOutput = false;
        flow.xonOutput = (t.c_iflag & IXON) != 0;
        flow.xonInput = (t.c_iflag & IXOFF) != 0;
        flow.xonChar = t.c_cc[VSTART];
        flow.xoffChar = t.c_cc[VSTOP];
        return 0;
    }

    // Linux has one switch for CTS output and RTS input handshaking: either one turns it on.
    // DSR handshaking has no termios equivalent and is kept only in the control block.
    int writeFlow(const FlowControl& flow) override
    {
        termios2 t{};
        if (const int e = request(fd_, TCGETS2, &t))
            return e;
        t.c_cflag &= ~(CRTSCTS | CLOCAL);
        if (flow.ctsOutput || flow.rtsInput)
            t.c_cflag |= CRTSCTS;
        if (!flow.dcdOutput)
            t.c_cflag |= CLOCAL;
        t.c_iflag &= ~(IXON | IXOFF | IXANY);
        if (flow.xonOutput)
            t.c_iflag |= IXON;
        if (flow.xonInput)
            t.c_iflag |= IXOFF;
        t.c_cc[VSTART] = flow.xonChar;
        t.c_cc[VSTOP] = flow.xoffChar;
        return request(fd_, TCSETS2, &t);
    }

    int readModemLines(unsigned& lines) override
    {
        int bits = 0;
        if (const int e = request(fd_, TIOCMGET, &bits))
            return e;
        lines = 0;
        if (bits & TIOCM_DTR)
            lines |= kLineDtr;
        if (bits & TIOCM_RTS)
            lines |= kLineRts;
        if (bits & TIOCM_CTS)
            lines |= kLineCts;
        if (bits & TIOCM_DSR)
            lines |= kLineDsr;
        if (bits & TIOCM_RI)
            lines |= kLineRing;
        if (bits & TIOCM_CD)
            lines |= kLineDcd;
        return 0;
    }

    int changeModemLines(unsigned raise, unsigned lower) override
    {
        auto bitsOf = [](unsigned lines) {
            int bits = 0;
            if (lines & kLineDtr)
                bits |= TIOCM_DTR;
            if (lines & kLineRts)
                bits |= TIOCM_RTS;
            return bits;
        };
        int up = bitsOf(raise), down = bitsOf(lower);
        if (down)
            if (const int e = request(fd_, TIOCMBIC, &down))
                return e;
        if (up)
            if (const int e = request(fd_, TIOCMBIS, &up))
                return e;
        return 0;
    }

    int setBreak(bool on) override
    {
        // A pty accepts TIOCSBRK without sending anything; only a real line has a break.
        int probe = 0;
        if (const int e = request(fd_, TIOCMGET, &probe))
            return e;
        return ::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0 ? 0 : errno;
    }

    int readCounters(LineCounters& c) override
    {
        serial_icounter_struct ic{};
        if (const int e = request(fd_, TIOCGICOUNT, &ic))
            return e;
        c.rx = static_cast<uint32_t>(ic.rx);
        c.tx = static_cast<uint32_t>(ic.tx);
        c.cts = static_cast<uint32_t>(ic.cts);
        c.dsr = static_cast<uint32_t>(ic.dsr);
        c.ring = static_cast<uint32_t>(ic.rng);
        c.dcd = static_cast<uint32_t>(ic.dcd);
        c.frame = static_cast<uint32_t>(ic.frame);
        c.overrun = static_cast<uint32_t>(ic.overrun);
        c.parity = static_cast<uint32_t>(ic.parity);
        c.brk = static_cast<uint32_t>(ic.brk);
        c.bufferOverrun = static_cast<uint32_t>(ic.buf_overrun);
        return 0;
    }

    int outputWaiting(uint32_t& bytes) override
    {
        int queued = 0;
        if (const int e = request(fd_, TIOCOUTQ, &queued))
            return e;
        bytes = queued > 0 ? static_cast<uint32_t>(queued) : 0;
        return 0;
    }

    int discardInput() override { return ::ioctl(fd_, TCFLSH, TCIFLUSH) == 0 ? 0 : errno; }
    int discardOutput() override { return ::ioctl(fd_, TCFLSH, TCOFLUSH) == 0 ? 0 : errno; }

    // termios has no way to put a byte ahead of the queue; it is written at once, and with
    // output suspended by XOFF, TCOON lets it out.
    int transmitImmediately(uint8_t byte) override
    {
        const IoResult r = writeNow(&byte, 1);
        if (r.error != 0)
            return r.error;
        return r.count == 1 ? 0 : EAGAIN;
    }

    uint8_t extendedBuffering() const override { return 0; } // not reachable through termios
    int writeExtendedBuffering(uint8_t) override { return EINVAL; }

protected:
    // A non-blocking tty read gives 0 only when the line hung up (the far end of a pty closed).
    int endOfInputError() const override { return EIO; }

private:
    termios2 original_;
    bool owned_;
};

} // namespace

ChannelPtr makeTtyChannel(int fd, bool takeOver, int& error)
{
    termios2 original{};
    if ((error = request(fd, TCGETS2, &original)) != 0)
        return nullptr;
    if (!takeOver)
        return std::make_shared<TtyChannel>(fd, original, false);
    termios2 raw = original;
    // XON/XOFF (IXON/IXOFF) and CRTSCTS stay as the tty had them: the control block starts
    // from the flow control the device already had. IXANY goes: the control block cannot say it.
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag |= CREAD | CLOCAL;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if ((error = request(fd, TCSETS2, &raw)) != 0)
        return nullptr;
    return std::make_shared<TtyChannel>(fd, original, true);
}

} // namespace kxcomio::platform
