// The engine's XML tokenizer with every callback set, so that each token is reported.
#include "engine/core/XmlParser.h"

#include <cstddef>
#include <cstdint>

namespace {

struct SSeen {
    size_t bytes = 0;
};

void Touch(void* seen, const char* text, size_t length)
{
    // Reads every byte the tokenizer hands out, so that a view past the buffer is caught.
    for (size_t i = 0; i < length; ++i)
        static_cast<SSeen*>(seen)->bytes += static_cast<unsigned char>(text[i]);
}

bool OnElement(void* seen, zj::core::CXmlElementRecord* records, int depth)
{
    Touch(seen, records[depth].name, records[depth].nameLength);
    return true;
}

bool OnAttribute(void* seen, zj::core::CXmlElementRecord*, int, const char* name, size_t nameLength, const char* value,
                 size_t valueLength, bool)
{
    Touch(seen, name, nameLength);
    Touch(seen, value, valueLength);
    return true;
}

bool OnText(void* seen, zj::core::CXmlElementRecord*, int, const char* text, size_t length, bool)
{
    Touch(seen, text, length);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SSeen seen;
    zj::core::ParseXml(reinterpret_cast<const char*>(data), size, &seen, OnElement, OnAttribute, OnElement, OnElement,
                       OnText);
    return 0;
}
