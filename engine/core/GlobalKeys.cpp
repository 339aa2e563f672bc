/*
 * Defines the fixed names and paths the engine shares, so that each text is spelled in one place.
 * The keys are constants at namespace scope, initialised in the order they stand here. The paths
 * are statics inside their functions instead: each is built on the first call, whichever source
 * file makes it, and later calls return a reference to the same object. Callers can therefore keep
 * the reference until the statics are destroyed at program exit.
 */
#include "engine/core/GlobalKeys.h"

namespace zj::core {

// Packages and profiles.
const CGlobalKey kGamePackName("game.pack");
const CGlobalKey kMainPackageId("main_package");
const CGlobalKey kDefaultProfileName("__default_profile");
const CGlobalKey kBinDumpMarker("_b_");

// Asset kind names: the type names the factories register under.
const CGlobalKey kAssetKindImage("Image");
// Names ending in ".2" or ".3" are complete keys of their own; nothing here links them to the
// plain name, so a factory registered under one is not thereby registered under the others.
const CGlobalKey kAssetKindAnimatedImage("AnimatedImage");
const CGlobalKey kAssetKindAnimatedImage2("AnimatedImage.2");
const CGlobalKey kAssetKindAnimatedImage3("AnimatedImage.3");
const CGlobalKey kAssetKindAtlas("Atlas");
const CGlobalKey kAssetKindSound("Sound");
const CGlobalKey kAssetKindClip("Clip");
const CGlobalKey kAssetKindFont("Font");
const CGlobalKey kAssetKindFont2("Font.2");
const CGlobalKey kAssetKindFont3("Font.3");
const CGlobalKey kAssetKindStrings("Strings");
const CGlobalKey kAssetKindStrings2("Strings.2");
const CGlobalKey kAssetKindParticlesSystem("ParticlesSystem");
const CGlobalKey kAssetKindVideo("Video");
const CGlobalKey kAssetKindGui("Gui");
const CGlobalKey kAssetKindAlphamasks("Alphamasks");
const CGlobalKey kAssetKindFile("File");
const CGlobalKey kAssetKindShader("Shader");

// Built-in shader ids.
const CGlobalKey kDefaultSimpleShaderId("__default_simple_shader__");
const CGlobalKey kDefaultTexturedShaderId("__default_textured_shader__");

// Widget part keys: the child widgets the engine's widget types look for in their layouts.
const CGlobalKey kButtonPartStateNormal("__zj_button_widget_state_normal");
// Layouts refer to these parts by text, so changing a string here means changing the layouts that
// use it, while renaming the constant affects only code.
const CGlobalKey kButtonPartStateOver("__zj_button_widget_state_over");
const CGlobalKey kButtonPartStatePressed("__zj_button_widget_state_pressed");
const CGlobalKey kButtonPartStateDisabled("__zj_button_widget_state_disabled");
const CGlobalKey kButtonPartLabel("__zj_button_widget_label");
const CGlobalKey kScrollPartBack("__zj_scroll_widget_back");
const CGlobalKey kScrollPartBottom("__zj_scroll_widget_bottom");
const CGlobalKey kScrollPartThumb("__zj_scroll_widget_thumb");
const CGlobalKey kScrollPartTop("__zj_scroll_widget_top");
const CGlobalKey kListPartBack("__zj_listwidget_back");
const CGlobalKey kListPartScroll("__zj_listwidget_scroll");
const CGlobalKey kEditPartBack("__zj_edit_widget_back");
const CGlobalKey kEditPartCursor("__zj_edit_widget_cursor");
const CGlobalKey kEditPartHorizScroll("__zj_edit_widget_horiz_scroll");
const CGlobalKey kEditPartVertScroll("__zj_edit_widget_vert_scroll");
const CGlobalKey kComboBoxPartBack("__zj_combobox_widget_back");
const CGlobalKey kComboBoxPartButton("__zj_combobox_widget_button");
const CGlobalKey kComboBoxPartLabel("__zj_combobox_widget_label");
const CGlobalKey kComboBoxPartList("__zj_combobo_widgetx_list");
const CGlobalKey kSliderPartSlider("__zj_slider_widget_slider");
const CGlobalKey kSliderPartThumb("__zj_slider_widget_thumb");
const CGlobalKey kProgressBarPartFrame("__zj_progress_bar_widget_frame");
const CGlobalKey kProgressBarPartProgress("__zj_progress_bar_widget_progress");
// Clip buttons have their own set of part names, so a layout written with the plain button's names
// does not supply these parts.
const CGlobalKey kClipButtonPartStateNormal("__zj_clip_button_widget_state_normal");
const CGlobalKey kClipButtonPartStateOver("__zj_clip_button_widget_state_over");
const CGlobalKey kClipButtonPartStatePressed("__zj_clip_button_widget_state_pressed");
const CGlobalKey kClipButtonPartStateDisabled("__zj_clip_button_widget_state_disabled");
const CGlobalKey kClipButtonPartLabel("__zj_clip_button_widget_label");
const CGlobalKey kViewPartBox("__zj_view_widget_box");
const CGlobalKey kWindowPartBackground("__zj_window_background");

// Sound type names.
const CGlobalKey kSoundTypeMusic("music");
const CGlobalKey kSoundTypeOther("other");
const CGlobalKey kSoundTypeSound("sound");
const CGlobalKey kSoundTypeVoice("voice");

const zj::fs::CPath& GetAssetProfilesPath()
{
    // The path is relative and names no drive or root, so where it leads depends on the code that
    // opens it.
    static const zj::fs::CPath path(u"project/assetprofiles.xml");
    return path;
}

const zj::fs::CPath& GetAssetsFolder()
{
    static const zj::fs::CPath path(u"assets");
    return path;
}

const zj::fs::CPath& GetXmlPackagesFolder()
{
    static const zj::fs::CPath path(u"packages");
    return path;
}

const zj::fs::CPath& GetBinPackagesFolder()
{
    // Equal to the XML packages folder at present but a separate object: changing one does not
    // move the other.
    static const zj::fs::CPath path(u"packages");
    return path;
}

const zj::fs::CPath& GetPackageSuffix()
{
    // The dot is part of the suffix, so a caller that appends it must not add another.
    static const zj::fs::CPath path(u".pkg");
    return path;
}

const zj::fs::CPath& GetAdditionalSettingsPath()
{
    static const zj::fs::CPath path(u"win.game.xml");
    return path;
}

} // namespace zj::core
