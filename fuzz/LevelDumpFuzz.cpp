// Level dumps: the one pass that checks a whole dump before anything reads it.
#include "fuzz/FuzzInput.h"
#include "qe/LevelDumpValidator.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const zj::fuzz::CAlignedCopy copy(data, size);
    std::string reason;
    if (!qe::dump::ValidateLevelDump(copy.Data(), copy.Size(), &reason) && reason.empty())
        __builtin_trap(); // a refusal always says why
    return 0;
}
