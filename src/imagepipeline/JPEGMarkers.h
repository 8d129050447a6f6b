#pragma once

#include <cstdint>

// The marker codes of ITU-T T.81. In the stream each follows at least one kPrefix.
namespace XVImagePipeline::Marker {

inline constexpr std::uint8_t kPrefix = 0xFF;
inline constexpr std::uint8_t kStuffing = 0x00; // makes the prefix before it a byte of data
inline constexpr std::uint8_t kNone = 0x03;     // not of the standard: no marker was found

inline constexpr std::uint8_t kSof0 = 0xC0;
inline constexpr std::uint8_t kSof1 = 0xC1;
inline constexpr std::uint8_t kDht = 0xC4;
inline constexpr std::uint8_t kDac = 0xCC;
inline constexpr std::uint8_t kSof15 = 0xCF;
inline constexpr std::uint8_t kRst0 = 0xD0;
inline constexpr std::uint8_t kRst7 = 0xD7;
inline constexpr std::uint8_t kSoi = 0xD8;
inline constexpr std::uint8_t kEoi = 0xD9;
inline constexpr std::uint8_t kSos = 0xDA;
inline constexpr std::uint8_t kDqt = 0xDB;
inline constexpr std::uint8_t kDnl = 0xDC;
inline constexpr std::uint8_t kDri = 0xDD;
inline constexpr std::uint8_t kApp0 = 0xE0;
inline constexpr std::uint8_t kApp1 = 0xE1;
inline constexpr std::uint8_t kApp14 = 0xEE;
inline constexpr std::uint8_t kApp15 = 0xEF;
inline constexpr std::uint8_t kJpg0 = 0xF0;
inline constexpr std::uint8_t kCom = 0xFE;

} // namespace XVImagePipeline::Marker
