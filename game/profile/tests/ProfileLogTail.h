#pragma once

// The engine log of the profile tests, opened into a file of the test program's own
// before any test runs (an application made later finds it open and leaves it there), so
// that a test reads back the warnings it caused.
#include "engine/diag/tests/LogTail.h"

#include <string>

namespace game::test {

class CProfileLogTail : public zj::test::CLogTailOf {
public:
    CProfileLogTail() : CLogTailOf(&ReadAll) {}

private:
    static std::string ReadAll();
};

} // namespace game::test
