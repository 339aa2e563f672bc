// Binary asset packages: parsed, every asset of the selected profile loaded and its data
// read, then released.
#include "engine/res/Package.h"
#include "engine/res/XmlPackage.h"
#include "engine/res/tests/ResTestSupport.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zj::res::test::CFakePackageHost host;
    std::unique_ptr<zj::res::CPackage> package = zj::res::CreatePackage(zj::res::test::Key("xj"), zj::fs::CPath());
    if (package->Parse(zj::fuzz::BlockOf(data, size)) != zj::core::kResultOk)
        return 0;
    if (package->Load(host.Callback(), false) == zj::core::kResultOk) {
        if (const zj::res::CXmlPackage* entries = package->GetEntries()) {
            for (const auto& entry : entries->GetEntries()) {
                std::unique_ptr<zj::res::CAssetData> assetData;
                if (package->GetAssetData(entry->GetId(), &assetData, nullptr) != zj::core::kResultOk || !assetData)
                    continue;
                // Every byte of a block must lie inside the package.
                for (uint32_t i = 0; i < assetData->blockCount; ++i)
                    zj::fuzz::Touch(assetData->blocks[i].data, assetData->blocks[i].size);
                assetData->ReleaseBlocks();
            }
        }
        package->Release(true, false);
    }
    return 0;
}
