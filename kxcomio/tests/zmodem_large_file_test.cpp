// A file past 4 GiB from sz to our receiver over loopback TCP: ZModem positions are 32 bits
// on the line, so the receiver counts the wraps while data comes in order. The source is a
// sparse file with marks around each 4 GiB boundary and at its end; the received file must
// have the whole length and the marks in place. Needs about 5 GB of disk for the received
// copy: it runs only with at least 12 GB free. It takes minutes on two busy cores, so it is a
// long test: it runs only when KX_LONG_TESTS is set to 1.
#include <sys/statvfs.h>

#include <cstdlib>

#include "zmodem_support.h"
#include "xfer/frame.h"

using namespace zmtest;

namespace {

constexpr uint64_t kSize = 4509925376ull;  // 4 GiB + 215 MB
constexpr uint64_t kFreeNeeded = 12ull << 30;

struct Mark {
  uint64_t at;
  std::string text;
};

const std::vector<Mark>& marks() {
  static const std::vector<Mark> m = {
      {0, "first bytes"},
      {(1ull << 32) - 6, "across 4 GiB"},
      {kSize - 9, "last mark"},
  };
  return m;
}

uint64_t freeBytes(const std::string& path) {
  struct statvfs fs {};
  if (statvfs(path.c_str(), &fs) != 0) return 0;
  return uint64_t(fs.f_bavail) * fs.f_frsize;
}

TEST(ZModemLargeFile, SzToOurReceiverPastFourGibibytesOverTcp) {
  if (!lrzszInstalled()) GTEST_SKIP() << "lrzsz or socat is not installed";
  const char* longTests = std::getenv("KX_LONG_TESTS");
  if (!longTests || std::string(longTests) != "1")
    GTEST_SKIP() << "skipped: a long test (minutes); set KX_LONG_TESTS=1 to run it";
  TempDir dir;
  if (freeBytes(dir.path()) < kFreeNeeded)
    GTEST_SKIP() << "skipped: fewer than 12 GB free in " << dir.path();
  fs::create_directory(dir / "theirs");
  fs::create_directory(dir / "ours");
  {
    std::ofstream out(dir / "theirs/big.bin", std::ios::binary);
    for (const Mark& m : marks()) {
      out.seekp(std::streamoff(m.at));
      out.write(m.text.data(), std::streamsize(m.text.size()));
    }
  }
  ASSERT_EQ(fs::file_size(dir / "theirs/big.bin"), kSize);

  LrzszPeer peer(Link::Tcp, dir);
  CommPort* port = CommOpen2(peer.start("sz -q big.bin", dir / "theirs").c_str());
  ASSERT_NE(port, nullptr);
  Transfer t;
  EXPECT_EQ(XferReceiveZModem(port, 0, (dir / "ours").c_str(), &t.ctl), 0);
  EXPECT_EQ(peer.finish(600), 0);
  CommClose(port);
  EXPECT_EQ(t.last(), XFMSG_SUCCESS);

  const std::string got = dir / "ours/big.bin";
  ASSERT_EQ(fs::file_size(got), kSize) << "not cut to the size modulo 4 GiB";
  std::ifstream in(got, std::ios::binary);
  for (const Mark& m : marks()) {
    SCOPED_TRACE(m.text);
    std::string text(m.text.size(), '\0');
    in.seekg(std::streamoff(m.at));
    in.read(text.data(), std::streamsize(text.size()));
    EXPECT_EQ(text, m.text);
  }
}

}  // namespace
