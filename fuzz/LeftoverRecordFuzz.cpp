// The updater's record of leftover files, read from its file.
#include "fuzz/FuzzInput.h"
#include "updater/LeftoverRecord.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const zj::fuzz::CInputFile file(".files");
    updater::CLeftoverRecord record;
    record.Load(file.Write(data, size));
    return 0;
}
