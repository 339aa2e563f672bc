// Mask begin and end objects: the mask effect over the image's texture, made at loading,
// dropped at unloading, retargeted with the image and copied for clones; neither draws
// its image.
#include "engine/graphics/RenderEffects.h"
#include "qe/MaskObjects.h"
#include "qe/Scene.h"
#include "qe/tests/SceneObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace qe::test {
namespace {

using zj::res::MakeKey;

class MaskObjectsTest : public CSceneObjectTest {
protected:
    MaskObjectsTest()
    {
        AddImage("red", 8, 8, kRed);
        AddImage("green", 8, 8, kGreen);
    }

    // Object 0 of the scene is the mask, 16 by 16 at 32, 32, with the 8 by 8 image "red" as its
    // texture; the tests load it by that index.
    void MakeMaskLevel()
    {
        MakeLevel(std::string("<image id=\"m\" ctype=\"mask_begin\" image_id=\"red\" ") + kOpaque +
            " offset=\"32 32\" size=\"16 16\"/>");
    }
};

TEST_F(MaskObjectsTest, LoadingMakesAMaskOverTheTextureAndUnloadingDropsIt)
{
    MakeMaskLevel();
    std::unique_ptr<CMaskBeginObject> mask = Load<CMaskBeginObject>(0);
    EXPECT_EQ(mask->GetType(), CSceneObject::kTypeImage);
    EXPECT_EQ(mask->GetMaskEffect(), nullptr);
    EXPECT_TRUE(mask->FinishLoading());
    ASSERT_NE(mask->GetMaskEffect(), nullptr);
    ASSERT_NE(mask->GetImage(), nullptr);
    EXPECT_EQ(mask->GetMaskEffect()->GetMaskTexture(), mask->GetMaskImage());
    // Kept only to compare addresses after the second FinishLoading; it must not be dereferenced
    // then, since the effect it points to has been replaced.
    zj::graphics::CRenderMaskEffect* first = mask->GetMaskEffect();
    EXPECT_TRUE(mask->FinishLoading());
    EXPECT_NE(mask->GetMaskEffect(), nullptr);
    EXPECT_NE(mask->GetMaskEffect(), first) << "a new effect replaces the old one";
    mask->Unload();
    EXPECT_EQ(mask->GetMaskEffect(), nullptr);
    EXPECT_EQ(mask->GetImage(), nullptr);
}

TEST_F(MaskObjectsTest, NeitherMaskObjectDrawsItsImage)
{
    MakeMaskLevel();
    std::unique_ptr<CMaskBeginObject> begin = Load<CMaskBeginObject>(0);
    // The class is chosen by the template argument, not by the element's ctype, so the same
    // "mask_begin" element serves for the end object too.
    std::unique_ptr<CMaskEndObject> end = Load<CMaskEndObject>(0);
    Finish(*begin);
    Finish(*end);
    // With the image known to be loaded, a black frame means that Render drew nothing, not that a
    // texture was absent.
    ASSERT_NE(end->GetImage(), nullptr);
    const CImage frame = Draw([&] {
        begin->Render(m_renderer);
        end->Render(m_renderer);
    });
    EXPECT_EQ(zj::misc::anim::test::CClipContentTest::CountNot(frame, kBlack), 0u);
    std::unique_ptr<CSceneObject> endCopy = end->Clone();
    EXPECT_NE(dynamic_cast<CMaskEndObject*>(endCopy.get()), nullptr);
}

TEST_F(MaskObjectsTest, NewImageRetargetsTheMask)
{
    MakeMaskLevel();
    std::unique_ptr<CMaskBeginObject> mask = Load<CMaskBeginObject>(0);
    Finish(*mask);
    EXPECT_TRUE(mask->SetImageId(MakeKey("green")));
    // SetImageId returns true on a closed scene as well, but the effect keeps "red". The same call
    // after Open is not skipped as a repeat: it loads "green" and moves both image and effect to
    // it.
    EXPECT_EQ(zj::res::KeyText(mask->GetMaskEffect()->GetMaskTexture()->GetId()), "red") << "a closed scene loads later";
    Scene().Open();
    EXPECT_TRUE(mask->SetImageId(MakeKey("green")));
    EXPECT_EQ(mask->GetMaskEffect()->GetMaskTexture(), mask->GetImage());
    EXPECT_EQ(zj::res::KeyText(mask->GetImage()->GetId()), "green");
    // SetImage takes a ready texture instead of an id and has to retarget the effect in the same
    // way.
    std::shared_ptr<zj::graphics::CTexture> red = zj::res::GetGraphicsFactory()->GetImage(MakeKey("red"));
    EXPECT_TRUE(mask->SetImage(red));
    EXPECT_EQ(mask->GetMaskEffect()->GetMaskTexture(), red);
    Scene().Close(false);
}

TEST_F(MaskObjectsTest, CloneGetsAMaskEffectOfItsOwn)
{
    MakeMaskLevel();
    std::unique_ptr<CMaskBeginObject> mask = Load<CMaskBeginObject>(0);
    std::unique_ptr<CSceneObject> unloadedCopy = mask->Clone();
    // A clone of an object that is not loaded has no effect to copy, so it gets none.
    EXPECT_EQ(static_cast<CMaskBeginObject&>(*unloadedCopy).GetMaskEffect(), nullptr);
    Finish(*mask);
    std::unique_ptr<CSceneObject> copy = mask->Clone();
    auto& clone = static_cast<CMaskBeginObject&>(*copy);
    ASSERT_NE(clone.GetMaskEffect(), nullptr);
    // Two effects, one texture: the clone can be changed or destroyed without touching the
    // original's effect.
    EXPECT_NE(clone.GetMaskEffect(), mask->GetMaskEffect());
    EXPECT_EQ(clone.GetMaskEffect()->GetMaskTexture(), mask->GetImage());
    // Destroying the original must not take the texture away from the clone's effect.
    mask.reset();
    EXPECT_NE(clone.GetMaskEffect()->GetMaskTexture(), nullptr);
}

} // namespace
} // namespace qe::test
