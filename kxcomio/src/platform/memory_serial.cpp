// STAND-IN FOR SERIAL HARDWARE (see memory_serial.h): the in-memory serial line and the
// channel a port gets when it opens one.
#include "platform/memory_serial.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>

#include "platform/fd_channel.h"

namespace kxcomio::platform {

struct MemorySerialLine::State {
    mutable std::mutex mutex;
    int near = -1; // the port's side of the socket pair; each open gets a duplicate
    uint32_t rate = 9600;
    LineFormat format;
    FlowControl flow;
    unsigned outputs = kLineDtr | kLineRts;
    unsigned inputs = kLineCts | kLineDsr | kLineDcd;
    LineCounters counters;
    bool breakOn = false;
    unsigned breaksSent = 0;
    uint8_t extendedBits = 0;
    std::vector<LineChange> history;
    std::vector<uint8_t> immediate;
    std::map<SerialOp, int> failures;
    int opens = 0;
    bool exclusive = false;

    // The scripted failure of `op`, once.
    int takeFailure(SerialOp op)
    {
        const auto found = failures.find(op);
        if (found == failures.end())
            return 0;
        const int code = found->second;
        failures.erase(found);
        return code;
    }
};

namespace {

using State = MemorySerialLine::State;

std::mutex gRegistryMutex;
std::map<std::string, std::weak_ptr<State>>& registry()
{
    static auto* lines = new std::map<std::string, std::weak_ptr<State>>;
    return *lines;
}

class MemorySerialChannel final : public FdChannel, public SerialDriver {
public:
    MemorySerialChannel(int fd, std::shared_ptr<State> state) : FdChannel(fd), state_(std::move(state)) { }

    ChannelType type() const override { return ChannelType::Device; }
    SerialDriver* serial() override { return this; }

    int close() override
    {
        {
            std::lock_guard lock(state_->mutex);
            --state_->opens;
            state_->exclusive = false;
        }
        return FdChannel::close();
    }

    int readRate(uint32_t& bps) override
    {
        return withState(SerialOp::ReadRate, [&](State& s) { bps = s.rate; });
    }
    int writeRate(uint32_t bps) override
    {
        return withState(SerialOp::WriteRate, [&](State& s) { s.rate = bps; });
    }
    void rateLimits(uint32_t& minimum, uint32_t& maximum) const override
    {
        minimum = 10;
        maximum = 921600;
    }
    int readFormat(LineFormat& f) override
    {
        return withState(SerialOp::ReadFormat, [&](State& s) { f = s.format; });
    }
    int writeFormat(const LineFormat& f) override
    {
        if (f.dataBits < 5 || f.dataBits > 8 || f.parity > 4 || f.stopBits > 2)
            return EINVAL;
        return withState(SerialOp::WriteFormat, [&](State& s) { s.format = f; });
    }
    int readFlow(FlowControl& f) override
    {
        return withState(SerialOp::ReadFlow, [&](State& s) { f = s.flow; });
    }
    int writeFlow(const FlowControl& f) override
    {
        return withState(SerialOp::WriteFlow, [&](State& s) { s.flow = f; });
    }
    int readModemLines(unsigned& lines) override
    {
        return withState(SerialOp::ModemLines, [&](State& s) { lines = s.outputs | s.inputs; });
    }
    int changeModemLines(unsigned raise, unsigned lower) override
    {
        return withState(SerialOp::ModemLines, [&](State& s) {
            const unsigned before = s.outputs;
            s.outputs = ((s.outputs & ~lower) | raise) & (kLineDtr | kLineRts);
            if (s.outputs != before)
                s.history.push_back({s.outputs, std::chrono::steady_clock::now()});
        });
    }
    int setBreak(bool on) override
    {
        return withState(SerialOp::Break, [&](State& s) {
            if (on && !s.breakOn)
                ++s.breaksSent;
            s.breakOn = on;
        });
    }
    int readCounters(LineCounters& c) override
    {
        return withState(SerialOp::Counters, [&](State& s) { c = s.counters; });
    }
    int outputWaiting(uint32_t& bytes) override
    {
        bytes = 0;
        return 0;
    }
    int discardOutput() override { return 0; }
    int transmitImmediately(uint8_t byte) override
    {
        std::lock_guard lock(state_->mutex);
        state_->immediate.push_back(byte);
        const IoResult r = writeNow(&byte, 1);
        return r.error;
    }
    uint8_t extendedBuffering() const override
    {
        std::lock_guard lock(state_->mutex);
        return state_->extendedBits;
    }
    int writeExtendedBuffering(uint8_t bits) override
    {
        std::lock_guard lock(state_->mutex);
        if ((state_->extendedBits & 0x18) == 0)
            return EINVAL;
        state_->extendedBits = bits & 0xF8;
        return 0;
    }

private:
    template <typename Action>
    int withState(SerialOp op, Action action)
    {
        std::lock_guard lock(state_->mutex);
        if (const int code = state_->takeFailure(op))
            return code;
        action(*state_);
        return 0;
    }

    std::shared_ptr<State> state_;
};

} // namespace

std::shared_ptr<MemorySerialLine> MemorySerialLine::create(const std::string& name)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return nullptr;
    ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    auto state = std::make_shared<State>();
    state->near = pair[0];
    {
        std::lock_guard lock(gRegistryMutex);
        registry()[name] = state;
    }
    return std::shared_ptr<MemorySerialLine>(new MemorySerialLine(name, state, pair[1]));
}

MemorySerialLine::MemorySerialLine(std::string name, std::shared_ptr<State> state, int far)
    : name_(std::move(name)), state_(std::move(state)), far_(far)
{ }

MemorySerialLine::~MemorySerialLine()
{
    {
        std::lock_guard lock(gRegistryMutex);
        registry().erase(name_);
    }
    ::close(far_);
    ::close(state_->near);
}

void MemorySerialLine::setModemInputs(bool cts, bool dsr, bool ring, bool dcd)
{
    std::lock_guard lock(state_->mutex);
    auto& s = *state_;
    const auto flip = [](bool on, unsigned line, unsigned lines) { return on ? (lines | line) : (lines & ~line); };
    const unsigned before = s.inputs;
    s.inputs = flip(cts, kLineCts, flip(dsr, kLineDsr, flip(ring, kLineRing, flip(dcd, kLineDcd, 0))));
    if ((before ^ s.inputs) & kLineCts)
        ++s.counters.cts;
    if ((before ^ s.inputs) & kLineDsr)
        ++s.counters.dsr;
    if ((before ^ s.inputs) & kLineRing)
        ++s.counters.ring;
    if ((before ^ s.inputs) & kLineDcd)
        ++s.counters.dcd;
}

void MemorySerialLine::receiveBreak()
{
    std::lock_guard lock(state_->mutex);
    ++state_->counters.brk;
}

void MemorySerialLine::receiveErrors(uint32_t frame, uint32_t overrun, uint32_t parity)
{
    std::lock_guard lock(state_->mutex);
    state_->counters.frame += frame;
    state_->counters.overrun += overrun;
    state_->counters.parity += parity;
}

void MemorySerialLine::setExtendedBufferingHardware(uint8_t bits)
{
    std::lock_guard lock(state_->mutex);
    state_->extendedBits = bits & 0xF8;
}

void MemorySerialLine::failNext(SerialOp op, int code)
{
    std::lock_guard lock(state_->mutex);
    state_->failures[op] = code;
}

uint32_t MemorySerialLine::rate() const
{
    std::lock_guard lock(state_->mutex);
    return state_->rate;
}

LineFormat MemorySerialLine::format() const
{
    std::lock_guard lock(state_->mutex);
    return state_->format;
}

FlowControl MemorySerialLine::flow() const
{
    std::lock_guard lock(state_->mutex);
    return state_->flow;
}

unsigned MemorySerialLine::outputLines() const
{
    std::lock_guard lock(state_->mutex);
    return state_->outputs;
}

std::vector<MemorySerialLine::LineChange> MemorySerialLine::lineHistory() const
{
    std::lock_guard lock(state_->mutex);
    return state_->history;
}

bool MemorySerialLine::breakOn() const
{
    std::lock_guard lock(state_->mutex);
    return state_->breakOn;
}

unsigned MemorySerialLine::breaksSent() const
{
    std::lock_guard lock(state_->mutex);
    return state_->breaksSent;
}

uint8_t MemorySerialLine::extendedBufferingBits() const
{
    std::lock_guard lock(state_->mutex);
    return state_->extendedBits;
}

std::vector<uint8_t> MemorySerialLine::immediateBytes() const
{
    std::lock_guard lock(state_->mutex);
    return state_->immediate;
}

int MemorySerialLine::openCount() const
{
    std::lock_guard lock(state_->mutex);
    return state_->opens;
}

ChannelPtr openMemorySerial(const std::string& name, bool shared, int& error)
{
    std::shared_ptr<State> state;
    {
        std::lock_guard lock(gRegistryMutex);
        const auto found = registry().find(name);
        if (found == registry().end())
            return nullptr;
        state = found->second.lock();
    }
    if (!state)
        return nullptr;
    std::lock_guard lock(state->mutex);
    if (state->exclusive || (!shared && state->opens > 0)) {
        error = EBUSY;
        return nullptr;
    }
    const int fd = ::fcntl(state->near, F_DUPFD_CLOEXEC, 1);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    ++state->opens;
    state->exclusive = !shared;
    error = 0;
    return std::make_shared<MemorySerialChannel>(fd, state);
}

} // namespace kxcomio::platform
