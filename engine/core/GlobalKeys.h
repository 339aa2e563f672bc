#pragma once

#include "engine/core/KeyString.h"
#include "engine/fs/Path.h"

// The engine's process-wide identifiers. Each key is a width-1 key string of capacity 88,
// constant-initialised from its literal (hash included), so it holds its text before any
// static initialiser runs and needs nothing done at exit. Compare against these instead
// of literals. The paths (location kind 0) are built on first use.
namespace zj::core {

using CGlobalKey = CKeyStringStorage<88>;

// Packages and profiles.
extern const CGlobalKey kGamePackName;
extern const CGlobalKey kMainPackageId;
extern const CGlobalKey kDefaultProfileName;
extern const CGlobalKey kBinDumpMarker;

// Asset kind names: the type names the factories register under.
extern const CGlobalKey kAssetKindImage;
extern const CGlobalKey kAssetKindAnimatedImage;
extern const CGlobalKey kAssetKindAnimatedImage2;
extern const CGlobalKey kAssetKindAnimatedImage3;
extern const CGlobalKey kAssetKindAtlas;
extern const CGlobalKey kAssetKindSound;
extern const CGlobalKey kAssetKindClip;
extern const CGlobalKey kAssetKindFont;
extern const CGlobalKey kAssetKindFont2;
extern const CGlobalKey kAssetKindFont3;
extern const CGlobalKey kAssetKindStrings;
extern const CGlobalKey kAssetKindStrings2;
extern const CGlobalKey kAssetKindParticlesSystem;
extern const CGlobalKey kAssetKindVideo;
extern const CGlobalKey kAssetKindGui;
extern const CGlobalKey kAssetKindAlphamasks;
extern const CGlobalKey kAssetKindFile;
extern const CGlobalKey kAssetKindShader;

// Built-in shader ids.
extern const CGlobalKey kDefaultSimpleShaderId;
extern const CGlobalKey kDefaultTexturedShaderId;

// Widget part keys: the child widgets the engine's widget types look for in their layouts.
extern const CGlobalKey kButtonPartStateNormal;
extern const CGlobalKey kButtonPartStateOver;
extern const CGlobalKey kButtonPartStatePressed;
extern const CGlobalKey kButtonPartStateDisabled;
extern const CGlobalKey kButtonPartLabel;
extern const CGlobalKey kScrollPartBack;
extern const CGlobalKey kScrollPartBottom;
extern const CGlobalKey kScrollPartThumb;
extern const CGlobalKey kScrollPartTop;
extern const CGlobalKey kListPartBack;
extern const CGlobalKey kListPartScroll;
extern const CGlobalKey kEditPartBack;
extern const CGlobalKey kEditPartCursor;
extern const CGlobalKey kEditPartHorizScroll;
extern const CGlobalKey kEditPartVertScroll;
extern const CGlobalKey kComboBoxPartBack;
extern const CGlobalKey kComboBoxPartButton;
extern const CGlobalKey kComboBoxPartLabel;
extern const CGlobalKey kComboBoxPartList;
extern const CGlobalKey kSliderPartSlider;
extern const CGlobalKey kSliderPartThumb;
extern const CGlobalKey kProgressBarPartFrame;
extern const CGlobalKey kProgressBarPartProgress;
extern const CGlobalKey kClipButtonPartStateNormal;
extern const CGlobalKey kClipButtonPartStateOver;
extern const CGlobalKey kClipButtonPartStatePressed;
extern const CGlobalKey kClipButtonPartStateDisabled;
extern const CGlobalKey kClipButtonPartLabel;
extern const CGlobalKey kViewPartBox;
extern const CGlobalKey kWindowPartBackground;

// Sound type names.
extern const CGlobalKey kSoundTypeMusic;
extern const CGlobalKey kSoundTypeOther;
extern const CGlobalKey kSoundTypeSound;
extern const CGlobalKey kSoundTypeVoice;

// The asset profiles file.
const zj::fs::CPath& GetAssetProfilesPath();
// The folder searched for collections.
const zj::fs::CPath& GetAssetsFolder();
// The folder searched for XML packages (live mode).
const zj::fs::CPath& GetXmlPackagesFolder();
// The folder searched for binary packages; a separate object from GetXmlPackagesFolder.
const zj::fs::CPath& GetBinPackagesFolder();
// The suffix of binary package files.
const zj::fs::CPath& GetPackageSuffix();
// The additional settings file, looked for in the shared data folder.
const zj::fs::CPath& GetAdditionalSettingsPath();

} // namespace zj::core
