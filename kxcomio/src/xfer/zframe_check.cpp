#include "xfer/zframe_check.h"

#include <array>

namespace kxcomio::zm {
namespace {

constexpr std::array<uint16_t, 256> makeCrc16Table() {
  std::array<uint16_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint16_t r = uint16_t(i << 8);
    for (int k = 0; k < 8; ++k) r = uint16_t((r & 0x8000) ? (r << 1) ^ 0x1021 : r << 1);
    t[i] = r;
  }
  return t;
}

constexpr std::array<uint32_t, 256> makeCrc32Table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i;
    for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    t[i] = r;
  }
  return t;
}

constexpr auto kCrc16 = makeCrc16Table();
constexpr auto kCrc32 = makeCrc32Table();

uint16_t crc16Step(uint16_t r, uint8_t b) { return uint16_t(r << 8) ^ kCrc16[(r >> 8) ^ b]; }
uint32_t crc32Step(uint32_t r, uint8_t b) { return (r >> 8) ^ kCrc32[(r ^ b) & 0xFF]; }

uint16_t crc16Over(uint16_t r, std::span<const uint8_t> data) {
  for (uint8_t b : data) r = crc16Step(r, b);
  return r;
}

uint32_t crc32Over(uint32_t r, std::span<const uint8_t> data) {
  for (uint8_t b : data) r = crc32Step(r, b);
  return r;
}

}  // namespace

uint16_t zmCrc16(std::span<const uint8_t> data, uint8_t trailing) {
  return crc16Step(crc16Over(0, data), trailing);
}

uint16_t zmCrc16(std::span<const uint8_t> data) { return crc16Over(0, data); }

uint32_t zmCrc32Register(std::span<const uint8_t> data, uint8_t trailing) {
  return crc32Step(crc32Over(0xFFFFFFFFu, data), trailing);
}

uint32_t zmCrc32Register(std::span<const uint8_t> data) { return crc32Over(0xFFFFFFFFu, data); }

}  // namespace kxcomio::zm
