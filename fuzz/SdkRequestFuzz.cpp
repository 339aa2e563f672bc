// Requests to the SDK wrapper stand-in: each input is a session of messages separated
// by newlines, answered in turn by one wrapper with a product list, so that sales and
// consumptions meet the purchases earlier messages made. Every answer ends in its NUL.
#include "services/sdk_wrapper/SdkWrapper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    services::SdkWrapperOptions options;
    options.products = "[{\"productId\": \"seeds\", \"type\": \"inapp\", \"price\": \"$1\", \"title\": \"Seeds\"},"
                       " {\"productId\": \"club\", \"type\": \"subs\", \"price\": \"$2\"}]";
    services::CSdkWrapper wrapper(options);
    if (!wrapper.IsValid())
        std::abort();
    const std::string session(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at <= session.size()) {
        size_t end = session.find('\n', at);
        if (end == std::string::npos)
            end = session.size();
        const std::optional<std::string> answer = wrapper.Answer(session.substr(at, end - at) + std::string(1, '\0'));
        if (answer && (answer->empty() || answer->back() != '\0'))
            std::abort();
        at = end + 1;
    }
    return 0;
}
