// Packaged particle records: handed to the particles factory as a package's block, a
// system loaded from it (which checks its key strings) and run for two seconds of game
// time in frame-sized steps, with hostile numbers in every field.
#include "engine/graphics/ParticleParams.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/graphics/ParticlesFactory.h"
#include "engine/res/AssetData.h"
#include "engine/res/CommonAssetDesc.h"
#include "engine/res/KeyStringValue.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zj::graphics::ReseedParticleRandom();
    zj::res::CParticlesFactory factory;
    const zj::res::CAssetKey id = zj::res::MakeKey("fx");
    auto* desc = new zj::res::CCommonAssetDesc(zj::res::MakeKey("ParticlesSystem"), id, nullptr);
    desc->SetFile(0, zj::res::MakeKey("_b_fx.particle.xml"));
    auto block = std::make_unique<zj::res::CAssetData>();
    block->blockCount = 1;
    block->blocks[0] = {data, static_cast<uint32_t>(size), zj::fs::kBlockNotOwned};
    if (factory.OnNewResource(desc, std::move(block)) != zj::core::kResultOk)
        return 0;
    zj::graphics::CParticleSystem system(nullptr);
    if (!system.Load(id))
        return 0;
    system.Reset();
    system.Advance(2000, 16);
    system.SetEmitterSize(system.GetEmitterWidth() * 2, system.GetEmitterHeight());
    system.SetPosition(system.GetPositionX() + 10, system.GetPositionY() - 10);
    system.Advance(500, 33);
    return 0;
}
