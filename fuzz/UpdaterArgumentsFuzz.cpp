// The updater's command line, its arguments separated by NUL bytes, and the service
// address and port readers over the same text.
#include "fuzz/FuzzInput.h"
#include "updater/UpdaterSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const zj::fuzz::CArguments argv("SproutUpdater", data, size);
    updater::UpdaterArguments arguments;
    updater::ReadUpdaterArguments(argv.Count(), argv.Values(), &arguments);
    const std::string& first = argv.Words()[0];
    updater::ReadPort(first);
    std::string normalised;
    updater::NormaliseServiceAddress(first, &normalised);
    return 0;
}
