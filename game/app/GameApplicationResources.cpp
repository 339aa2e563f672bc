// The packages and fonts that the game keeps loaded, and the content reload.
#include "game/app/GameApplication.h"

#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/fonts/VectorFont.h"
#include "engine/fonts/VectorFontSettings.h"
#include "engine/fs/FileAccessList.h"
#include "engine/gui/WidgetManager.h"
#include "engine/res/FilesFactory.h"
#include "engine/fonts/FontsFactory.h"
#include "engine/res/Package.h"
#include "engine/res/ResourceManager.h"
#include "game/app/SceneManager.h"
#include "game/app/api/ProgressPlugin.h"

#include <algorithm>

namespace game {

namespace {

// A single bit, ORed into the root window's flags so that its other flags stay as they were.
constexpr uint32_t kRemovedFlag = 8;

const zj::core::CKeyStringStorage<88> kBaseVectorFont("BaseVectorFont");
const zj::core::CKeyStringStorage<88> kKoreanDialogSettings("korean_dialog_vfconfig");
const zj::core::CKeyStringStorage<88> kMonsterFontSettings("monster_font_vfconfig");
// ReleaseResources compares package ids with this one and leaves the match registered.
const zj::core::CKeyStringStorage<88> kFontsPackage("fonts");

} // namespace

// Each call starts a fresh holder list, so the previous one is let go before the loads. The
// packages are requested one by one, then completed together. The vector fonts come last because
// LoadVectorFont gives up silently on a file it can't get.
void CGameApplication::LoadBasePackages()
{
    static const zj::core::CKeyStringStorage<88> kIds[] = {
        "main_package", "fonts", "gui", "gui_common", "start", "sound", "givers", "music"};
    m_basePackages = std::make_shared<zj::res::CHeldPackages>();
    zj::res::CResourceManager* resources = zj::res::GetResourceManager();
    for (const zj::core::CKeyString& id : kIds)
        resources->LoadPackage(id, m_basePackages.get());
    zj::res::CompleteHeldPackages(*m_basePackages);
    LoadVectorFonts();
}

// The guard counts entries, not living fonts: m_vectorFonts holds weak pointers, and an expired
// one still makes this return early. Both fonts come from the same font file and differ only in
// their settings.
void CGameApplication::LoadVectorFonts()
{
    if (!m_vectorFonts.empty())
        return;
    LoadVectorFont(kBaseVectorFont, kKoreanDialogSettings);
    LoadVectorFont(kBaseVectorFont, kMonsterFontSettings);
}

void CGameApplication::LoadVectorFont(const zj::core::CKeyString& fontId, const zj::core::CKeyString& settingsId)
{
    zj::res::CFilesFactory* files = zj::res::GetFilesFactory();
    zj::res::CFontsFactory* fonts = zj::res::GetFontsFactory();
    zj::res::SFileRecord fontFile;
    zj::res::SFileRecord settingsFile;
    // The factories are tested first, since the lookups go through them; a non-zero result from
    // GetFile counts as failure. A failure here or below leaves no partly loaded font in the list.
    if (!files || !fonts || files->GetFile(fontId, &fontFile) != 0 || files->GetFile(settingsId, &settingsFile) != 0)
        return;
    zj::fonts::CVectorFontSettings settings;
    if (!settings.Load(settingsFile.data.data, settingsFile.data.size))
        return;
    // Set after Load, so that the value from the settings file can't replace it.
    settings.texFormat = 1;
    auto font = std::make_shared<zj::fonts::CVectorFont>();
    if (!font->Load(fontFile.data.data, fontFile.data.size, settings))
        return;
    // Only a weak pointer is kept here. Once the local pointer goes, the font lives on only while
    // some other holder has a strong reference.
    m_vectorFonts.push_back(font);
    fonts->RegisterFont(font);
}

// Works from the users of the packages down to the packages: root window, scene packages, held
// packages, then the registrations. The scene manager must exist.
void CGameApplication::ReleaseResources()
{
    if (zj::gui::CWindowPtr root = GetRootWidget()) {
        root->SetFlags(root->GetFlags() | kRemovedFlag);
        // Dropped before the update, so that this local reference doesn't keep the window alive
        // through it.
        root.reset();
        GetWidgetManager().Update();
    }
    m_sceneManager->ReleasePackages();
    ReleaseHeldPackages();
    zj::res::CResourceManager* resources = zj::res::GetResourceManager();
    // The ids are collected first, so unregistering doesn't disturb the walk.
    std::vector<zj::res::CAssetKey> ids;
    resources->GetPackageIds(&ids);
    for (const zj::res::CAssetKey& id : ids) {
        if (id.Equals(zj::core::CKeyString::kNarrow, kFontsPackage))
            continue;
        // The paths are read before the package goes with its unregistration.
        std::string path;
        std::string sourcePath;
        const auto found = resources->FindPackage(id, false);
        if (found != resources->GetPackages().end()) {
            path = zj::core::ToUtf8((*found)->GetPath());
            sourcePath = zj::core::ToUtf8((*found)->GetSourcePath());
        }
        // The result is only logged; a package that fails to unregister doesn't stop the loop.
        const zj::core::Result result = resources->UnregisterPackage(id, false);
        zj::core::GetLog().Write("log", 3, "Unregister package %s, %d %s %s", id.GetText(), static_cast<int>(result),
            path.c_str(), sourcePath.c_str());
    }
}

// Resources are released before the plug-in starts to update the content. The pending flag stays
// set until FinishContentReload clears it.
void CGameApplication::BeginContentReload()
{
    ReleaseResources();
    if (api::IProgressPlugin* progress = GetProgressPlugin())
        progress->StartContentUpdate();
    m_contentReloadPending = true;
}

// Unlike BeginContentReload, this doesn't set the pending flag.
void CGameApplication::ReleaseForContentReinstall()
{
    ReleaseResources();
    if (api::IProgressPlugin* progress = GetProgressPlugin())
        progress->StartContentReinstall();
}

void CGameApplication::StartContentDownload(std::function<void(bool)> callback)
{
    if (api::IProgressPlugin* progress = GetProgressPlugin())
        progress->StartContentDownload();
    // Replaces the earlier callback, at first one that does nothing.
    m_contentDownloadCallback = std::move(callback);
}

bool CGameApplication::HasPendingContentUpdate()
{
    api::IProgressPlugin* progress = GetProgressPlugin();
    // A live resource manager reports no update, whatever the plug-in says; nor is there one
    // without a plug-in.
    if (zj::res::GetResourceManager()->IsLive() || !progress)
        return false;
    return progress->IsContentUpdatePending();
}

// The progress plug-in finished the content: the new packages are registered and the
// base packages loaded again.
void CGameApplication::FinishContentReload()
{
    m_contentReloadPending = false;
    zj::res::CResourceManager* resources = zj::res::GetResourceManager();
    const std::string platformText = GetPlatformText();
    if (!platformText.empty()) {
        zj::core::CKeyStringStorage<88> profile;
        profile.Assign(zj::core::CKeyString::kNarrow, platformText.c_str());
        // Set before the package files are loaded; an empty platform text leaves the current
        // profile in place.
        resources->SetProfile(profile);
    }
    std::vector<zj::fs::FileEntry> files;
    zj::fs::GetDefaultFileAccessList().ListFiles(&files, zj::fs::CPath(u"packages"), u"*.pkg", true);
    for (const zj::fs::FileEntry& file : files) {
        // ReleaseResources left the fonts package registered, so it isn't loaded again. The test
        // is a substring match on the whole path: "packages/fonts.pkg" is skipped, and so would
        // "packages/fonts_extra.pkg" be.
        if (zj::core::ToUtf8(file.path).find("fonts") != std::string::npos)
            continue;
        zj::core::CKeyStringStorage<88> id;
        resources->LoadPackageFromFile(file.path, &id, false, nullptr);
    }
    DropDeadBasePackages();
    LoadBasePackages();
}

void CGameApplication::DropDeadBasePackages()
{
    // The list is null until LoadBasePackages has run once.
    if (m_basePackages)
        m_basePackages->DropDeadPackages();
}

} // namespace game
