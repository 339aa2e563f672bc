// The updater's XML documents: read from text.
#include "updater/XmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    updater::XmlDocument document;
    document.Load(std::string(reinterpret_cast<const char*>(data), size), updater::kXmlSourceText);
    return 0;
}
