/*
 * Checks how a resource factory ties itself to the resource manager. Constructing a factory enters
 * it under each of its type names, and destroying it takes those names out again whichever factory
 * holds them by then. A stub that makes no resources serves where only registration matters, a
 * counting factory where an asset has to arrive. Factories look for the manager when they are
 * constructed, so it must exist before them.
 */
#include "engine/res/ResourceFactory.h"
#include "engine/res/tests/ResourceTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zj::res::test {
namespace {

// A factory that keeps the base's packaging step and deferred releases.
class CBareFactory : public CResourceFactory {
public:
    using CResourceFactory::CResourceFactory;

    zj::core::Result GetDependencies(CAssetIdList*, const zj::core::CKeyString&) override
    {
        return zj::core::kResultOk;
    }
    zj::core::Result OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData>) override
    {
        // The description comes as a raw pointer that is this call's to free, even when nothing is
        // made of it; the data goes with its unique_ptr.
        ReleaseAssetDesc(desc);
        return zj::core::kResultOk;
    }
    bool IsLoaded(const zj::core::CKeyString&) const override { return false; }
    CXmlAssetDesc* CreateDescription(const zj::core::CKeyString&, const zj::core::CKeyString&,
                                     const zj::core::CKeyString&) override
    {
        return nullptr;
    }
    zj::core::Result ReleaseResource(const zj::core::CKeyString&) override { return zj::core::kErrorAssetNotFound; }
    zj::core::Result ReleaseAll() override { return zj::core::kResultOk; }
};

using ResourceFactoryTest = CResourceTreeTest;

TEST_F(ResourceFactoryTest, RegistersUnderEveryNameAndRemovesThemWhenDestroyed)
{
    auto factory = std::make_unique<CBareFactory>(Keys({"Image", "Atlas", "AnimatedImage.3"}));
    for (const char* type : {"Image", "Atlas", "AnimatedImage.3"})
        EXPECT_EQ(m_manager->FindFactory(Key(type)), factory.get()) << type;
    // Names match whole: being registered for "AnimatedImage.3" does not answer for
    // "AnimatedImage".
    EXPECT_EQ(m_manager->FindFactory(Key("AnimatedImage")), nullptr);
    EXPECT_EQ(Texts(factory->GetTypeNames()), (std::vector<std::string>{"Image", "Atlas", "AnimatedImage.3"}));
    factory.reset();
    for (const char* type : {"Image", "Atlas", "AnimatedImage.3"})
        EXPECT_EQ(m_manager->FindFactory(Key(type)), nullptr) << type;

    CBareFactory single(Key("Gui"));
    EXPECT_EQ(m_manager->FindFactory(Key("Gui")), &single);
}

TEST_F(ResourceFactoryTest, TheLaterFactoryOfANameReceivesItsAssets)
{
    WriteCollection("a.col", "main", {"a"});
    ASSERT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
    CCountingFactory earlier({"TestSound"});
    auto later = std::make_unique<CCountingFactory>(std::vector<std::string>{"TestSound"});
    EXPECT_EQ(m_manager->LoadAsset(Key("a")), zj::core::kResultOk);
    EXPECT_EQ(later->Creates("a"), 1);
    EXPECT_EQ(earlier.Creates("a"), 0);
    later.reset();
    EXPECT_EQ(m_manager->FindFactory(Key("TestSound")), nullptr) << "destroying either one removes the name";
}

TEST_F(ResourceFactoryTest, DestroyingTheEarlierFactoryAlsoRemovesTheName)
{
    // Removal goes by name alone, so the earlier factory's destructor also takes out the entry
    // that the later one had replaced.
    auto earlier = std::make_unique<CBareFactory>(Key("TestSound"));
    CBareFactory later(Key("TestSound"));
    earlier.reset();
    EXPECT_EQ(m_manager->FindFactory(Key("TestSound")), nullptr);
}

TEST_F(ResourceFactoryTest, TheBasePackagingStepChangesNothing)
{
    CBareFactory factory(Key("Bare"));
    CSoundAssetDesc desc(Key("Bare"), Key("id"), nullptr);
    desc.SetFile(0, Key("x.ogg"));
    CAssetData data;
    const uint8_t bytes[] = {1, 2, 3};
    data.blockCount = 1;
    // The block only views the local array, so comparing the pointer afterwards shows that the
    // data was neither copied nor replaced.
    data.blocks[0] = zj::fs::CDataBlock{bytes, 3, zj::fs::kBlockNotOwned};
    EXPECT_EQ(factory.PrepareDataForPackaginge(&desc, &data, false), zj::core::kResultOk);
    EXPECT_EQ(data.blockCount, 1u);
    EXPECT_EQ(data.blocks[0].data, bytes);
    EXPECT_EQ(Text(desc.GetFile(0)), "x.ogg");
    factory.ProcessPendingReleases();
}

TEST_F(ResourceFactoryTest, AFactoryMadeWithoutAResourceManagerRegistersNowhere)
{
    // The factory is built in the gap between two managers, so it has nothing to register with and
    // the new manager does not know it.
    DestroyResourceManager();
    auto factory = std::make_unique<CBareFactory>(Key("Lonely"));
    m_manager = CreateResourceManager();
    EXPECT_EQ(m_manager->FindFactory(Key("Lonely")), nullptr);
    // This one does register; destroying the first then removes the name from a manager that
    // factory never joined.
    CBareFactory other(Key("Lonely"));
    factory.reset();
    EXPECT_EQ(m_manager->FindFactory(Key("Lonely")), nullptr) << "its destruction still removes the name";
}

} // namespace
} // namespace zj::res::test
