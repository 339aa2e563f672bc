#pragma once

// Particle records defined from XML text straight into a particles factory, systems with
// a timer in the stepped root clock, and the seeded generator put back afterwards.
#include "engine/core/Clock.h"
#include "engine/core/GlobalKeys.h"
#include "engine/core/tests/SteppedTime.h"
#include "engine/graphics/ParticleParams.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/graphics/ParticlesFactory.h"
#include "engine/res/AssetData.h"
#include "engine/res/CommonAssetDesc.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/XmlAssetDesc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zj::graphics::test {

// Reseeds the particle generator now and when it goes, so no test leaves it moved on.
class CScopedParticleSeed {
public:
    CScopedParticleSeed() { ReseedParticleRandom(); }
    ~CScopedParticleSeed() { ReseedParticleRandom(); }
    CScopedParticleSeed(const CScopedParticleSeed&) = delete;
    CScopedParticleSeed& operator=(const CScopedParticleSeed&) = delete;
};

// Hands document to the factory as the data of the asset id with the file name file.
inline zj::core::Result OfferParticleData(zj::res::CParticlesFactory& factory, const std::string& id,
    const std::string& document, const std::string& file, const char* type = "ParticlesSystem")
{
    const zj::res::CAssetKey key = zj::res::MakeKey(id);
    zj::res::CXmlAssetDesc* desc = new zj::res::CCommonAssetDesc(zj::res::MakeKey(type), key, nullptr);
    desc->SetFile(0, zj::res::MakeKey(file));
    auto data = std::make_unique<zj::res::CAssetData>();
    data->blockCount = 1;
    data->blocks[0] = {reinterpret_cast<const uint8_t*>(document.data()), static_cast<uint32_t>(document.size()),
        zj::fs::kBlockNotOwned};
    return factory.OnNewResource(desc, std::move(data));
}

inline std::string ParticleDocument(const std::string& attributes)
{
    return "<?xml version=\"1.0\"?><particle " + attributes + "/>";
}

// Hands "<particle attributes/>" to the factory as the live asset id.
inline zj::core::Result DefineParticle(zj::res::CParticlesFactory& factory, const std::string& id,
    const std::string& attributes)
{
    return OfferParticleData(factory, id, ParticleDocument(attributes), id + ".xml");
}

// A factory with records, game time on steps, and systems over both.
class CParticleTest : public ::testing::Test {
protected:
    // Defines id and loads a new system from it. A record without "max_life_particles"
    // would keep its maximum of 0, so the attributes get 512 unless they say otherwise.
    std::unique_ptr<CParticleSystem> Make(std::string attributes, const std::string& id = "fx")
    {
        if (attributes.find("max_life_particles") == std::string::npos)
            attributes += " max_life_particles=\"512\"";
        m_factory.ReleaseResource(zj::res::MakeKey(id));
        EXPECT_EQ(DefineParticle(m_factory, id, attributes), zj::core::kResultOk);
        auto system = std::make_unique<CParticleSystem>(zj::core::CTimer::Create(nullptr));
        EXPECT_TRUE(system->Load(zj::res::MakeKey(id)));
        system->Reset();
        return system;
    }

    // Steps game time by ms and ticks the system once, as a frame does.
    void Frame(CParticleSystem& system, uint32_t ms)
    {
        m_time.Step(ms);
        system.Tick();
    }

    zj::test::CScopedTimeManager m_time;
    CScopedParticleSeed m_seed;
    zj::res::CParticlesFactory m_factory;
};

} // namespace zj::graphics::test
