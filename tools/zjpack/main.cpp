// zjpack: builds the game's binary packages and game packs from its authored content.
#include "engine/fonts/FontsFactory.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/ParticlesFactory.h"
#include "engine/graphics/ShadersFactory.h"
#include "engine/graphics/VideosFactory.h"
#include "engine/res/FilesFactory.h"
#include "engine/res/ResourceFactory.h"
#include "engine/res/StringsFactory.h"
#include "tools/pack/PackCommand.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The asset factories of this build, made for one packing run; each factory library adds
// its own here so that its assets can be packed.
std::vector<std::unique_ptr<zj::res::CResourceFactory>> MakeFactories()
{
    std::vector<std::unique_ptr<zj::res::CResourceFactory>> factories;
    factories.push_back(std::make_unique<zj::res::CStringsFactory>());
    factories.push_back(std::make_unique<zj::res::CGraphicsFactory>());
    factories.push_back(std::make_unique<zj::res::CFilesFactory>());
    factories.push_back(std::make_unique<zj::res::CShadersFactory>());
    factories.push_back(std::make_unique<zj::res::CVideosFactory>());
    factories.push_back(std::make_unique<zj::res::CFontsFactory>());
    factories.push_back(std::make_unique<zj::res::CParticlesFactory>());
    return factories;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return zj::tools::RunPackCommand(args, MakeFactories, std::cout, std::cerr);
}
