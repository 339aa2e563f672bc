// The game's command line: its arguments separated by NUL bytes, joined as main joins
// them, then the user id read from the text; also the URL test of addresses from
// configuration and server data.
#include "integration/CommandLine.h"
#include "integration/UrlOpener.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words;
    size_t at = 0;
    while (at <= text.size() && words.size() < 16) {
        size_t end = text.find('\0', at);
        if (end == std::string::npos)
            end = text.size();
        words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<const char*> argv{"meadowmain"};
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    integration::ReadCommandLineUserId(integration::JoinCommandLine(static_cast<int>(argv.size()), argv.data()));
    integration::ReadCommandLineUserId(text);
    integration::IsWebUrl(text);
    return 0;
}
