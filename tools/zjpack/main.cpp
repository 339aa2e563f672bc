// zjpack: builds the game's binary packages and game packs from its authored content.
#include "engine/fonts/FontsFactory.h"
#include "engine/graphics/AlphamasksFactory.h"
#include "engine/graphics/D3D9Device.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/ClipsFactory.h"
#include "engine/graphics/ParticlesFactory.h"
#include "engine/graphics/ShadersFactory.h"
#include "engine/graphics/VideosFactory.h"
#include "engine/gui/GuiFactory.h"
#include "engine/res/FilesFactory.h"
#include "engine/res/ResourceFactory.h"
#include "engine/res/StringsFactory.h"
#include "engine/sound/openal/SoundsFactory.h"
#include "platform/d3d9/HeadlessWindowBridge.h"
#include "tools/pack/PackCommand.h"

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Alpha masks are built from pixels read back from device textures, and a packing run
// has no display: their first packing makes the software device over a bridge without
// one, kept until the run's factories have gone.
std::unique_ptr<platform::CHeadlessWindowBridge> g_bridge;

void EnsureHeadlessDevice()
{
    if (g_bridge)
        return;
    g_bridge = std::make_unique<platform::CHeadlessWindowBridge>(64, 64);
    platform::RegisterWindowBridge(g_bridge.get());
    const auto window = reinterpret_cast<platform::HWND>(std::uintptr_t{1});
    zj::graphics::GetD3D9Device().CreateOrResetDevice(window, 64, 64, false);
}

void ReleaseHeadlessDevice()
{
    if (!g_bridge)
        return;
    zj::graphics::GetD3D9Device().ReleaseDevice(false);
    platform::RegisterWindowBridge(nullptr);
    g_bridge.reset();
}

class CPackingAlphamasksFactory : public zj::res::CAlphamasksFactory {
public:
    zj::core::Result PrepareDataForPackaginge(zj::res::CXmlAssetDesc* desc, zj::res::CAssetData* data,
                                              bool utf32) override
    {
        EnsureHeadlessDevice();
        return CAlphamasksFactory::PrepareDataForPackaginge(desc, data, utf32);
    }
};

// The asset factories of this build, made for one packing run; each factory library adds
// its own here so that its assets can be packed.
std::vector<std::unique_ptr<zj::res::CResourceFactory>> MakeFactories()
{
    std::vector<std::unique_ptr<zj::res::CResourceFactory>> factories;
    factories.push_back(std::make_unique<zj::res::CStringsFactory>());
    factories.push_back(std::make_unique<zj::res::CGraphicsFactory>());
    factories.push_back(std::make_unique<CPackingAlphamasksFactory>());
    factories.push_back(std::make_unique<zj::res::CSoundsFactory>());
    factories.push_back(std::make_unique<zj::res::CFilesFactory>());
    factories.push_back(std::make_unique<zj::res::CShadersFactory>());
    factories.push_back(std::make_unique<zj::res::CVideosFactory>());
    factories.push_back(std::make_unique<zj::res::CFontsFactory>());
    factories.push_back(std::make_unique<zj::res::CParticlesFactory>());
    factories.push_back(std::make_unique<zj::res::CClipsFactory>());
    factories.push_back(std::make_unique<zj::res::CGuiFactory>());
    return factories;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int code = zj::tools::RunPackCommand(args, MakeFactories, std::cout, std::cerr);
    ReleaseHeadlessDevice();
    return code;
}
