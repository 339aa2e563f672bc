// Purchase item files, read whole.
#include "integration/purchase/PurchaseItemFile.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// The properties read are not checked, so a run fails only if the reading itself does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::map<std::string, std::string> properties;
    purchase::ReadItemFile(data, size, &properties);
    return 0;
}
