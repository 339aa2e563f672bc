#pragma once

// What the download tests share: payload bytes, and a fixture that keeps every log
// record and shows them when a test fails.

#include "gemkplatform/tests/support/LogCapture.h"
#include "netlib/src/Duration.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <chrono>
#include <random>
#include <string>

namespace filedownloader::test {

// The bound of a wait for a download's end: only a hang waits it out.
const netlib::Duration kLongWait = std::chrono::duration_cast<netlib::Duration>(std::chrono::seconds(20));

constexpr uint32_t kAllLevels = 0xffffffffu;

// `size` bytes of noise, the same for the same seed.
inline std::string Payload(size_t size, uint32_t seed = 7)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    return bytes;
}

// Captures every log record, from before the members of the fixture built on it are
// made, and prints them when the test fails.
class CLoggedTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (HasFailure())
            for (const std::string& text : m_Log.Texts())
                std::printf("log: %s\n", text.c_str());
    }

    const gemk::testing::CLogCapture m_Log{kAllLevels};
};

} // namespace filedownloader::test
