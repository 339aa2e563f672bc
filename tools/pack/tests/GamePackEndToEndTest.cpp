/*
 * Writes a game pack to disk, registers the packages inside it and follows their assets through
 * loading and release. CGamePackWriter makes the file, CGamePackManager maps it and registers its
 * packages with the resource manager, holders load them, and a counting factory records what it is
 * given. Both tests initialise the resource manager before the packs. The pack may be unmapped
 * only once none of its packages is in use.
 */
#include "engine/fs/GamePackManager.h"
#include "engine/res/Package.h"
#include "tools/pack/GamePackWriter.h"
#include "tools/pack/tests/ResourcePackSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zj::res::test {
namespace {

using Names = std::vector<std::string>;

zj::fs::CGamePackId PackId(const char* text)
{
    zj::fs::CGamePackId id;
    id.Assign(zj::core::CKeyString::kNarrow, text);
    return id;
}

// A ".pkg" inside "game.pack" in the working folder, registered through the game packs,
// loaded by a holder over several updates and taken apart again.
TEST_F(CResourceTreeTest, APackageInsideAGamePackLoadsAndUnloadsThroughAHolder)
{
    zj::tools::CGamePackWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddFile(u"packages/Main.pkg", SimplePackage("main_package", {"a", "b", "c"}), &error));
    // Not a package: the id list further down must hold main_package alone, so registration has to
    // pass over this file.
    ASSERT_TRUE(writer.AddFile(u"readme.txt", Bytes{'h', 'i'}, &error));
    ASSERT_TRUE(writer.WriteFile(m_working + "/game.pack", &error)) << error;
    Trace trace;
    CCountingFactory factory({"TestSound"}, &trace);
    ASSERT_EQ(m_manager->Init(Key("xj"), false), zj::core::kResultOk);

    zj::fs::CGamePackManager& packs = zj::fs::GetGamePackManager();
    packs.Init();
    ASSERT_TRUE(packs.Contains(PackId("game.pack")));
    ASSERT_TRUE(packs.RegisterPackages(PackId("game.pack")));
    std::vector<CAssetKey> ids;
    m_manager->GetPackageIds(&ids);
    EXPECT_EQ(Texts(ids), (Names{"main_package"}));
    EXPECT_EQ(StateOf("main_package"), CPackage::kStateRegistered);

    CPackagesHolder holder;
    holder.SetPackageIds("main_package");
    // With true the load is spread over the updates, one asset each. The second test passes false
    // and needs no update to find its package loaded.
    holder.LoadPackages(true);
    const Names expected[] = {{"f create a"}, {"f create b"}, {"f create c"}};
    for (const Names& step : expected) {
        trace.clear();
        m_manager->Update();
        Names creates;
        for (const std::string& line : trace) {
            // An update may trace other factory calls too, so only the creations are compared.
            if (line.rfind("f create", 0) == 0)
                creates.push_back(line);
        }
        EXPECT_EQ(creates, step);
    }
    EXPECT_EQ(StateOf("main_package"), CPackage::kStateLoaded);
    EXPECT_EQ(factory.Received("b")->blocks, (Names{"b@main_package"}));

    holder.ReleasePackages();
    trace.clear();
    for (int i = 0; i < 3; ++i)
        m_manager->Update();
    // Assets are released in the reverse of their creation order, one per update, each followed by
    // a pending line.
    EXPECT_EQ(trace, (Names{"f release c", "f pending", "f release b", "f pending", "f release a", "f pending"}));
    // Releasing the assets leaves the package registered; it goes from the list with
    // UnregisterPackages below.
    EXPECT_EQ(StateOf("main_package"), CPackage::kStateRegistered);

    EXPECT_EQ(packs.UnregisterPackages(PackId("game.pack")), zj::core::kResultOk);
    m_manager->GetPackageIds(&ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_FALSE(packs.GetPack(PackId("game.pack"))->IsMapped());
}

// A package still held elsewhere refuses to leave, so its pack stays mapped under it.
TEST_F(CResourceTreeTest, AGamePackStaysMappedWhileOneOfItsPackagesIsInUse)
{
    zj::tools::CGamePackWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddFile(u"p.pkg", SimplePackage("p", {"a"}), &error));
    ASSERT_TRUE(writer.AddFile(u"q.pkg", SimplePackage("q", {"b"}), &error));
    ASSERT_TRUE(writer.WriteFile(m_working + "/game.pack", &error)) << error;
    CCountingFactory factory({"TestSound"});
    ASSERT_EQ(m_manager->Init(Key("xj"), false), zj::core::kResultOk);
    zj::fs::CGamePackManager& packs = zj::fs::GetGamePackManager();
    packs.Init();
    ASSERT_TRUE(packs.RegisterPackages(PackId("game.pack")));
    CPackagesHolder first;
    CPackagesHolder second;
    first.SetPackageIds("p");
    second.SetPackageIds("p");
    first.LoadPackages(false);
    second.LoadPackages(false);

    // Refusal is per package: q has no load and leaves at once, while p stays with both its loads.
    // The mapping must remain because p's data is still read from it.
    EXPECT_EQ(packs.UnregisterPackages(PackId("game.pack")), zj::core::kNoticeStillInUse);
    EXPECT_TRUE(packs.GetPack(PackId("game.pack"))->IsMapped());
    EXPECT_EQ(StateOf("p"), CPackage::kStateLoaded);
    // StateOf gives -2 for a package that is no longer registered, as it does for p at the end.
    EXPECT_EQ(StateOf("q"), -2);
    std::unique_ptr<CAssetData> data;
    CSoundAssetDesc desc = *factory.Received("a")->desc;
    ASSERT_EQ(m_manager->ReadAssetData(&desc, &data), zj::core::kResultOk) << "its data is still mapped";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->blocks[0].data), data->blocks[0].size), "a@p");
    m_manager->FreeAssetData(std::move(data), true);

    EXPECT_EQ(Package("p")->GetLoadCount(), 2u) << "the refusal took no load away";

    first.ReleasePackages();
    // Finishes any pending work without manager updates. The load count has gone from 2 to 1, so
    // the asset must stay.
    Package("p")->CompletePendingOperation();
    EXPECT_EQ(StateOf("p"), CPackage::kStateLoaded) << "still loaded for the second holder";
    EXPECT_EQ(Package("p")->GetLoadCount(), 1u);
    EXPECT_EQ(factory.Releases("a"), 0);
    EXPECT_EQ(packs.UnregisterPackages(PackId("game.pack")), zj::core::kNoticeStillInUse);
    EXPECT_EQ(StateOf("p"), CPackage::kStateLoaded) << "the retry waits for the last holder";
    EXPECT_TRUE(packs.GetPack(PackId("game.pack"))->IsMapped());

    second.ReleasePackages();
    Package("p")->CompletePendingOperation();
    EXPECT_EQ(factory.Releases("a"), 1);
    // The refused call has to be repeated: once the last load is gone, the same call removes p and
    // unmaps the pack.
    EXPECT_EQ(packs.UnregisterPackages(PackId("game.pack")), zj::core::kResultOk);
    EXPECT_FALSE(packs.GetPack(PackId("game.pack"))->IsMapped());
    EXPECT_EQ(StateOf("p"), -2);
}

} // namespace
} // namespace zj::res::test
