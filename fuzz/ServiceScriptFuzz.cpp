// The update service stand-in's script: parsed, then asked for an answer and a file
// override named by the input's own first bytes.
#include "services/update_service/ServiceScript.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    services::CServiceScript script;
    std::string error;
    if (!script.Parse(text, &error))
        return 0;
    script.AnswerFor(text.substr(0, 8));
    script.OverrideFor(text.substr(0, 8));
    return 0;
}
