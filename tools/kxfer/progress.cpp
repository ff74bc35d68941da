#include "progress.h"

#include "kxcomio/xfer.h"

#include <cstdlib>
#include <cstring>

namespace kxfer {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

uint32_t dword(const void* datum)
{
    uint32_t v = 0;
    if (datum != nullptr)
        std::memcpy(&v, datum, sizeof v);
    return v;
}

uint16_t word(const void* datum)
{
    uint16_t v = 0;
    if (datum != nullptr)
        std::memcpy(&v, datum, sizeof v);
    return v;
}

std::string baseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string Progress::formatLine(const std::string& name, uint64_t bytes, uint64_t size, double seconds)
{
    char line[256];
    double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
    std::string shown = name.size() > 28 ? name.substr(0, 25) + "..." : name;
    if (size == 0) {
        std::snprintf(line, sizeof line, "%-28s %12llu bytes  %9.1f KB/s", shown.c_str(),
                      static_cast<unsigned long long>(bytes), rate / 1024);
        return line;
    }
    uint64_t shownBytes = bytes > size ? size : bytes;
    int percent = static_cast<int>(shownBytes * 100 / size);
    long left = rate > 0 ? static_cast<long>(static_cast<double>(size - shownBytes) / rate + 0.5) : -1;
    char eta[48];
    if (left < 0)
        std::snprintf(eta, sizeof eta, "--:--");
    else
        std::snprintf(eta, sizeof eta, "%02ld:%02ld", left / 60, left % 60);
    std::snprintf(line, sizeof line, "%-28s %12llu %3d%%  %9.1f KB/s  %s left", shown.c_str(),
                  static_cast<unsigned long long>(shownBytes), percent, rate / 1024, eta);
    return line;
}

void Progress::startFile(const char* name, const char* info, Clock::time_point now)
{
    finish();
    name_ = baseName(name != nullptr ? name : "");
    size_ = info != nullptr ? std::strtoull(info, nullptr, 10) : 0;
    bytes_ = 0;
    lastBlock_ = 0;
    blockWraps_ = 0;
    countsBytes_ = false;
    started_ = now;
    open_ = true;
    update(0, now, true);
}

void Progress::update(uint64_t bytes, Clock::time_point now, bool force)
{
    if (!open_)
        return;
    bytes_ = bytes;
    if (!force && now - drawn_ < kRedrawInterval)
        return;
    drawn_ = now;
    double seconds = std::chrono::duration<double>(now - started_).count();
    lastLine_ = formatLine(name_, bytes_, size_, seconds);
    if (!quiet_) {
        std::fprintf(out_, "\r%s", lastLine_.c_str());
        std::fflush(out_);
    }
}

void Progress::updateFromBlock(uint16_t block, Clock::time_point now)
{
    // Block numbers are 16-bit and wrap on long files; a header block 0 starts a file.
    if (block == 0) {
        blockWraps_ = 0;
    } else if (block < lastBlock_) {
        ++blockWraps_;
    }
    lastBlock_ = block;
    uint64_t blocks = blockWraps_ * 65536ull + block;
    if (blocks > 0)
        update((blocks - 1) * blockSize_, now);
}

void Progress::finish()
{
    if (!open_)
        return;
    update(bytes_, Clock::now(), true);
    if (!quiet_)
        std::fputc('\n', out_);
    open_ = false;
}

void Progress::message(uint16_t msg, const void* datum)
{
    char text[XFER_MSGTEXT_MAX];
    XferMsgText(text, msg, datum);
    const bool wasOpen = open_;
    if (open_ && !quiet_)
        std::fputc('\n', out_);
    open_ = false;
    std::fprintf(out_, "kxfer: %s\n", text);
    // A time-out or a bad block that the protocol recovers from does not end the file: its
    // progress line goes on below the message, so the file still ends on its 100% line.
    if (wasOpen && msg < XFMSG_USER_CANCEL) {
        open_ = true;
        update(bytes_, Clock::now(), true);
    }
}

void Progress::onStatus(uint16_t msg, const void* datum, Clock::time_point now)
{
    switch (msg) {
    case XFMSG_TX_FILE_ENTRY: {
        auto* entry = static_cast<const XferFileEntry*>(datum);
        startFile(entry->pszName, entry->pszInfo, now);
        break;
    }
    case XFMSG_RX_FILE_INFO: {
        auto* info = static_cast<const XferFileInfo*>(datum);
        startFile(info->pszName, info->pszInfo, now);
        break;
    }
    case XFMSG_TX_FILE:
    case XFMSG_RX_FILE:
        if (!open_)
            startFile(static_cast<const char*>(datum), nullptr, now);
        break;
    case XFMSG_TX_BYTES:
    case XFMSG_RX_BYTES:
        countsBytes_ = true;
        update(dword(datum), now);
        break;
    case XFMSG_TX_BLOCK:
    case XFMSG_RX_BLOCK:
        // A file whose bytes are reported is followed by them: a block stands for 128 or
        // 1024 bytes as the sender chooses.
        if (!countsBytes_)
            updateFromBlock(word(datum), now);
        break;
    case XFMSG_RX_FILE_DONE:
        if (size_ != 0)
            bytes_ = size_;
        finish();
        break;
    case XFMSG_SKIPPED:
        finish();
        std::fprintf(out_, "kxfer: skipped %s\n", static_cast<const char*>(datum));
        break;
    case XFMSG_SUCCESS:
        if (size_ != 0)
            bytes_ = size_;
        finish();
        if (!quiet_)
            message(msg, datum);
        break;
    default:
        if (msg >= XFMSG_SENDER_TIMEOUT)
            message(msg, datum);
        break;
    }
}

} // namespace kxfer
