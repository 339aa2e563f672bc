// The game's command line: its arguments separated by NUL bytes, joined as main joins
// them, then the user id read from the text; also the URL test of addresses from
// configuration and server data.
#include "fuzz/FuzzInput.h"
#include "integration/CommandLine.h"
#include "integration/UrlOpener.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const zj::fuzz::CArguments argv("meadowmain", data, size);
    integration::ReadCommandLineUserId(integration::JoinCommandLine(argv.Count(), argv.Values()));
    const std::string text(reinterpret_cast<const char*>(data), size);
    integration::ReadCommandLineUserId(text);
    integration::IsWebUrl(text);
    return 0;
}
