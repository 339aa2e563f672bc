#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// The item file: the magic "SPM\x01", then one entry per property in key order, each a
// 32-bit little-endian length and that many bytes for the key and for the value, both
// with their terminating NUL.
namespace purchase {

inline constexpr uint32_t kItemFileMagic = 0x014D5053;
// Far above any item: a larger file is refused before it is read.
inline constexpr int64_t kMaxItemFileBytes = 16 << 20;

std::string WriteItemFile(const std::map<std::string, std::string>& properties);

// The entries of a whole file, each text up to its first NUL. False, with nothing
// stored, for a wrong magic, a length of 0 or past the end, or a file cut inside an
// entry.
bool ReadItemFile(const uint8_t* data, size_t size, std::map<std::string, std::string>* properties);

} // namespace purchase
