#pragma once

#include "engine/core/KeyString.h"
#include "engine/core/Log.h"
#include "engine/diag/tests/LogTail.h"
#include "platform/os/Folders.h"

#include <fstream>
#include <iterator>
#include <string>

namespace zj::test {

using CTestKey = zj::core::CKeyStringStorage<88>;

inline CTestKey Key(const std::string& text)
{
    CTestKey key;
    key.Assign(zj::core::CKeyString::kNarrow, text.c_str());
    return key;
}

// What the engine log writes from now on (its start-up file, which this test program
// keeps in a private temporary folder).
class CLogTail : public CLogTailOf {
public:
    CLogTail() : CLogTailOf(&ReadAll) {}

private:
    static std::string ReadAll()
    {
        zj::core::GetLog().Flush();
        std::ifstream in(platform::os::GetUserTempFolder() + "startup.zjlog", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

} // namespace zj::test
