// Level dumps: the one pass that checks a whole dump before anything reads it, then a
// level made from a dump it accepts. The scenes and their objects (groups with their
// children, and the clones of every prototype) read the dump in place, trusting that
// check, so the address checks catch any record they read past.
#include "engine/core/tests/SteppedTime.h"
#include "fuzz/FuzzInput.h"
#include "qe/Level.h"
#include "qe/LevelDumpValidator.h"
#include "qe/LevelEntry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const zj::fuzz::CAlignedCopy copy(data, size);
    std::string reason;
    if (!qe::dump::ValidateLevelDump(copy.Data(), copy.Size(), &reason)) {
        if (reason.empty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    // The level's clock goes with this time manager.
    const zj::test::CScopedTimeManager time;
    auto dumps = std::make_shared<qe::CLevelDumps>();
    dumps->levelDump = zj::fuzz::BlockOf(copy.Data(), copy.Size());
    const qe::CLevel level(dumps, 0, nullptr);
    return 0;
}
