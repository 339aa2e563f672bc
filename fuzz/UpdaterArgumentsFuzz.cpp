// The updater's command line, its arguments separated by NUL bytes, and the service
// address and port readers over the same text.
#include "updater/UpdaterSettings.h"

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
    std::vector<const char*> argv{"SproutUpdater"};
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    updater::UpdaterArguments arguments;
    updater::ReadUpdaterArguments(static_cast<int>(argv.size()), argv.data(), &arguments);
    updater::ReadPort(words[0]);
    std::string normalised;
    updater::NormaliseServiceAddress(words[0], &normalised);
    return 0;
}
