#pragma once

// Picture files the benchmarks hand to the graphics factory.
#include <cstdint>
#include <string>
#include <vector>

namespace zj::bench {

// A 32-bit bottom-up BMP file of side x side BGRA pixels.
inline std::string Bmp(const std::vector<uint8_t>& bgra, int side)
{
    std::string file(54, '\0');
    const auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + i] = static_cast<char>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<uint32_t>(54 + bgra.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(side), 4);
    put(22, static_cast<uint32_t>(side), 4);
    put(26, 1, 2);
    put(28, 32, 2);
    put(34, static_cast<uint32_t>(bgra.size()), 4);
    for (int row = side - 1; row >= 0; --row)
        file.append(reinterpret_cast<const char*>(bgra.data()) + static_cast<size_t>(row) * side * 4,
            static_cast<size_t>(side) * 4);
    return file;
}

} // namespace zj::bench
