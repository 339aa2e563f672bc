#pragma once

#include "engine/core/KeyString.h"
#include "engine/core/SettingsGroup.h"
#include "engine/fs/Path.h"

#include <cstdint>
#include <string>

namespace zj::core {

// Who the application is and where it keeps its files: "game.xml" of the current
// (program) folder, replaced as a whole, never merged, by "win.game.xml" or else
// "game.xml" of the shared data folder when one of them exists there. The user data
// folder is the user data root / company / product, created (mode 0700) when missing;
// the shared data folder is formed the same way below the accepted shared data root.
// A root that is unknown leaves its folder empty, and nothing is read from or made in it.
class CAppSettings {
public:
    // The defaults, then Load; without "game.xml" the defaults stay and both folders are empty.
    CAppSettings();
    CAppSettings(const CAppSettings&) = delete;
    CAppSettings& operator=(const CAppSettings&) = delete;

    // Reads the settings as described above. False when "game.xml" or an additional file
    // that exists cannot be read; in the second case the values of "game.xml" stay.
    bool Load();

    // "default" of the first "resources_profiles" element anywhere in the tree.
    CKeyStringStorage<88> GetDefaultResourceProfile() const;
    // True unless "resources_profiles" has a "live" value other than exactly "true".
    bool IsLiveResourceProfile() const;

    // The whole tree: the document element is the root's child ("settings").
    const CSettingsGroup& GetRoot() const { return m_root; }
    const std::u16string& GetCompany() const { return m_company; }
    const std::u16string& GetProduct() const { return m_product; }
    int32_t GetVersion() const { return m_version; }
    const std::u16string& GetFullVersion() const { return m_fullVersion; }
    const std::u16string& GetWindowTitle() const { return m_windowTitle; }
    // The diagnostics level.
    int32_t GetDebug() const { return m_debug; }
    // The bands the software device draws a frame in, 0..64 ("render_bands"): 0 for as
    // many as the thread pool has workers, 1 for drawing on the main thread alone.
    int32_t GetRenderBands() const { return m_renderBands; }
    const zj::fs::CPath& GetUserDataFolder() const { return m_userDataFolder; }
    const zj::fs::CPath& GetSharedDataFolder() const { return m_sharedDataFolder; }

private:
    // Takes the keys that "settings" (a direct child of the root) holds; missing ones keep their value.
    void ReadKeys();
    void FormFolders();
    // The additional settings file of the shared data folder, or the empty path.
    zj::fs::CPath FindAdditionalFile() const;
    const CSettingsGroup& GetResourceProfiles() const;

    CSettingsGroup m_root;
    std::u16string m_company;
    std::u16string m_product;
    int32_t m_version = 0;
    std::u16string m_fullVersion;
    std::u16string m_windowTitle;
    int32_t m_debug = 0;
    int32_t m_renderBands = 0;
    zj::fs::CPath m_userDataFolder;
    zj::fs::CPath m_sharedDataFolder;
};

// The application settings, created and loaded by the first call (main thread only).
CAppSettings* GetAppSettings();
// Frees them at shutdown; the next GetAppSettings loads anew.
void DestroyAppSettings();

// The user's interface language as a two- or three-letter lower-case name; false when it is not known.
bool GetUserUiLanguage(std::string* language);

} // namespace zj::core
