/*
 * Checks the engine's global key constants and its shared path objects. One table pairs the keys
 * with their expected texts and is walked twice, first for text, length and capacity, then for the
 * stored hash. A string built by a static initialiser shows that the keys can be used before main
 * starts. The paths are reached through functions instead, which must hand out the same object on
 * repeated calls.
 */
#include "engine/core/GlobalKeys.h"

#include "engine/core/tests/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using zj::core::CKeyString;


// Read by this file's own static initialiser, which may run before any other translation
// unit's: the keys must already hold their texts then.
const std::string kSeenBeforeMain = std::string(zj::core::kComboBoxPartList.GetText()) + "|" +
                                    zj::core::kMainPackageId.GetText();

// Points at the global key instead of copying it, so the checks read the constant itself.
struct GlobalKeyCase {
    const zj::core::CGlobalKey* key;
    const char* text;
};

// The texts are written out again here and not taken from the keys, so a change to a constant's
// text fails the test. A row added here also needs the expected count of 58 raised in
// EachHoldsItsTextWithCapacity88.
const GlobalKeyCase kGlobalKeys[] = {
        {&zj::core::kGamePackName, "game.pack"},
        {&zj::core::kMainPackageId, "main_package"},
        {&zj::core::kDefaultProfileName, "__default_profile"},
        {&zj::core::kBinDumpMarker, "_b_"},
        {&zj::core::kAssetKindImage, "Image"},
        {&zj::core::kAssetKindAnimatedImage, "AnimatedImage"},
        {&zj::core::kAssetKindAnimatedImage2, "AnimatedImage.2"},
        {&zj::core::kAssetKindAnimatedImage3, "AnimatedImage.3"},
        {&zj::core::kAssetKindAtlas, "Atlas"},
        {&zj::core::kAssetKindSound, "Sound"},
        {&zj::core::kAssetKindClip, "Clip"},
        {&zj::core::kAssetKindFont, "Font"},
        {&zj::core::kAssetKindFont2, "Font.2"},
        {&zj::core::kAssetKindFont3, "Font.3"},
        {&zj::core::kAssetKindStrings, "Strings"},
        {&zj::core::kAssetKindStrings2, "Strings.2"},
        {&zj::core::kAssetKindParticlesSystem, "ParticlesSystem"},
        {&zj::core::kAssetKindVideo, "Video"},
        {&zj::core::kAssetKindGui, "Gui"},
        {&zj::core::kAssetKindAlphamasks, "Alphamasks"},
        {&zj::core::kAssetKindFile, "File"},
        {&zj::core::kAssetKindShader, "Shader"},
        {&zj::core::kDefaultSimpleShaderId, "__default_simple_shader__"},
        {&zj::core::kDefaultTexturedShaderId, "__default_textured_shader__"},
        {&zj::core::kButtonPartStateNormal, "__zj_button_widget_state_normal"},
        {&zj::core::kButtonPartStateOver, "__zj_button_widget_state_over"},
        {&zj::core::kButtonPartStatePressed, "__zj_button_widget_state_pressed"},
        {&zj::core::kButtonPartStateDisabled, "__zj_button_widget_state_disabled"},
        {&zj::core::kButtonPartLabel, "__zj_button_widget_label"},
        {&zj::core::kScrollPartBack, "__zj_scroll_widget_back"},
        {&zj::core::kScrollPartBottom, "__zj_scroll_widget_bottom"},
        {&zj::core::kScrollPartThumb, "__zj_scroll_widget_thumb"},
        {&zj::core::kScrollPartTop, "__zj_scroll_widget_top"},
        {&zj::core::kListPartBack, "__zj_listwidget_back"},
        {&zj::core::kListPartScroll, "__zj_listwidget_scroll"},
        {&zj::core::kEditPartBack, "__zj_edit_widget_back"},
        {&zj::core::kEditPartCursor, "__zj_edit_widget_cursor"},
        {&zj::core::kEditPartHorizScroll, "__zj_edit_widget_horiz_scroll"},
        {&zj::core::kEditPartVertScroll, "__zj_edit_widget_vert_scroll"},
        {&zj::core::kComboBoxPartBack, "__zj_combobox_widget_back"},
        {&zj::core::kComboBoxPartButton, "__zj_combobox_widget_button"},
        {&zj::core::kComboBoxPartLabel, "__zj_combobox_widget_label"},
        {&zj::core::kComboBoxPartList, "__zj_combobo_widgetx_list"},
        {&zj::core::kSliderPartSlider, "__zj_slider_widget_slider"},
        {&zj::core::kSliderPartThumb, "__zj_slider_widget_thumb"},
        {&zj::core::kProgressBarPartFrame, "__zj_progress_bar_widget_frame"},
        {&zj::core::kProgressBarPartProgress, "__zj_progress_bar_widget_progress"},
        {&zj::core::kClipButtonPartStateNormal, "__zj_clip_button_widget_state_normal"},
        {&zj::core::kClipButtonPartStateOver, "__zj_clip_button_widget_state_over"},
        {&zj::core::kClipButtonPartStatePressed, "__zj_clip_button_widget_state_pressed"},
        {&zj::core::kClipButtonPartStateDisabled, "__zj_clip_button_widget_state_disabled"},
        {&zj::core::kClipButtonPartLabel, "__zj_clip_button_widget_label"},
        {&zj::core::kViewPartBox, "__zj_view_widget_box"},
        {&zj::core::kWindowPartBackground, "__zj_window_background"},
        {&zj::core::kSoundTypeMusic, "music"},
        {&zj::core::kSoundTypeOther, "other"},
        {&zj::core::kSoundTypeSound, "sound"},
        {&zj::core::kSoundTypeVoice, "voice"},
};

TEST(GlobalKeys, EachHoldsItsTextWithCapacity88)
{
    // A set drops duplicates, so if its final size equals the number of rows, no two rows share a
    // text.
    std::set<std::string> texts;
    for (const GlobalKeyCase& c : kGlobalKeys) {
        EXPECT_STREQ(c.key->GetText(), c.text);
        EXPECT_EQ(c.key->GetLength(), std::string(c.text).size()) << c.text;
        EXPECT_EQ(c.key->GetCapacity(), 88u) << c.text;
        // Compares the constant with a key made separately from the expected text, which covers
        // the lookup itself and not just the stored characters.
        EXPECT_TRUE(c.key->Equals(CKeyString::kNarrow, zj::test::Key(c.text))) << c.text;
        texts.insert(c.text);
    }
    EXPECT_EQ(texts.size(), std::size(kGlobalKeys));
    // Pins the number of rows, so one lost in an edit is noticed even though the loop above would
    // still pass.
    EXPECT_EQ(std::size(kGlobalKeys), 58u);
}

TEST(GlobalKeys, AreReadyForStaticInitialisersOfOtherFiles)
{
    // The string was composed during static initialisation. C++ leaves the order of dynamic
    // initialisers in different translation units open, so the keys must be constant-initialised;
    // otherwise their texts could still be missing at that moment.
    EXPECT_EQ(kSeenBeforeMain, "__zj_combobo_widgetx_list|main_package");
}

// The literal's hash is known when the program is built, so the cached hash is the one a
// first comparison would compute, and comparing never has to write into a global.
TEST(GlobalKeys, CarryTheHashOfTheirText)
{
    for (const GlobalKeyCase& c : kGlobalKeys) {
        // A separate key is hashed at run time, since the constant's own stored value is what is
        // being tested.
        zj::test::CTestKey same = zj::test::Key(c.text);
        EXPECT_EQ(c.key->GetHash(), same.ComputeHash(CKeyString::kNarrow)) << c.text;
        // A hash of 0 marks one that has not been computed, so the constant must carry some other
        // value.
        EXPECT_NE(c.key->GetHash(), 0u) << c.text;
    }
    // Comparison is case-sensitive: music and Music are different keys.
    EXPECT_FALSE(zj::core::kSoundTypeMusic.Equals(CKeyString::kNarrow, zj::test::Key("Music")));
}

struct PathCase {
    // The getter returns a reference, which lets the test compare the address of the path as well
    // as its value.
    const zj::fs::CPath& (*get)();
    const char16_t* text;
};

TEST(GlobalKeys, PathsAreBuiltOnceWithKindZero)
{
    const PathCase cases[] = {
        {zj::core::GetAssetProfilesPath, u"project/assetprofiles.xml"},
        {zj::core::GetAssetsFolder, u"assets"},
        {zj::core::GetXmlPackagesFolder, u"packages"},
        {zj::core::GetBinPackagesFolder, u"packages"},
        {zj::core::GetPackageSuffix, u".pkg"},
        {zj::core::GetAdditionalSettingsPath, u"win.game.xml"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(c.get().GetText(), c.text);
        EXPECT_EQ(c.get().GetKind(), 0);
        // Two calls must give the same address, so callers may keep the reference; a path built
        // anew per call would fail here.
        EXPECT_EQ(&c.get(), &c.get());
    }
    // Both folders have the text packages, yet they are separate objects, so neither getter may
    // simply forward to the other.
    EXPECT_NE(&zj::core::GetXmlPackagesFolder(), &zj::core::GetBinPackagesFolder());
}

} // namespace
