#pragma once

// The engine log of the profile tests, in a file of the test program's own, so that a
// test reads back the warnings it caused.
#include "engine/diag/tests/LogTail.h"
#include "engine/diag/tests/PrivateLogFile.h"

namespace game::test {

class CProfileLogTail : public zj::test::CLogTailOf {
public:
    CProfileLogTail() : CLogTailOf(&zj::test::CPrivateLogFile::ReadAll) {}
};

} // namespace game::test
