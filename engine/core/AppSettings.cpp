#include "engine/core/AppSettings.h"

#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/TextConversion.h"
#include "engine/diag/CrashFilter.h"
#include "engine/fs/FileManager.h"
#include "platform/os/System.h"

#include <algorithm>
#include <charconv>

namespace zj::core {
namespace {

constexpr char16_t kDefaultCompany[] = u"Orvane Tovarin";
constexpr char16_t kMainSettingsFile[] = u"game.xml";

const CKeyStringStorage<88> kSettingsKey("settings");
const CKeyStringStorage<88> kResourceProfilesKey("resources_profiles");
const CKeyStringStorage<88> kCompanyKey("company");
const CKeyStringStorage<88> kProductKey("product");
const CKeyStringStorage<88> kVersionKey("version");
const CKeyStringStorage<88> kFullVersionKey("full_version");
const CKeyStringStorage<88> kWindowTitleKey("window_title");
const CKeyStringStorage<88> kDebugKey("debug");
const CKeyStringStorage<88> kRenderBandsKey("render_bands");
// More bands than this share no more work out.
constexpr int32_t kMaxRenderBands = 64;
const CKeyStringStorage<88> kDefaultKey("default");
const CKeyStringStorage<88> kLiveKey("live");

CAppSettings* g_appSettings = nullptr;

// A decimal integer with an optional sign and nothing else; the empty text is 0. Any
// other text leaves value as it is and logs a warning.
void ReadDecimal(const CSettingsGroup& settings, const CKeyString& key, int32_t* value)
{
    const std::string& text = settings.GetAttribute(key);
    if (text.empty()) {
        *value = 0;
        return;
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (*begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    int32_t number = 0;
    const auto result = std::from_chars(begin, end, number);
    if (result.ec != std::errc() || result.ptr != end) {
        GetLog().Write("core", 2, "application settings: \"%s\" is not a decimal number: \"%s\"", key.GetText(),
                       text.c_str());
        return;
    }
    *value = number;
}

void ReadText(const CSettingsGroup& settings, const CKeyString& key, std::u16string* value)
{
    if (settings.HasAttribute(key))
        *value = AnsiToWide(settings.GetAttribute(key));
}

// Root / company / product, created with its parents when it does not exist yet. An
// unknown root gives the empty path: a relative folder would land in the program folder.
zj::fs::CPath FormDataFolder(const zj::fs::CPath& root, const std::u16string& company, const std::u16string& product)
{
    if (root.IsEmpty())
        return zj::fs::CPath();
    zj::fs::CFileManager& files = zj::fs::GetFileManager();
    const zj::fs::CPath companyFolder = root.Join(company);
    zj::fs::CPath folder = companyFolder.Join(product);
    zj::fs::CPath probe = folder;
    if (!files.Exists(probe)) {
        files.CreateFolders(probe);
        files.CreateSharedFolder(companyFolder, true);
    }
    return folder;
}

// The crash filter writes its dumps into the user data folder once that is formed (an
// empty folder leaves them in the per-user temporary folder); it never forms the folder
// itself, since that would allocate and read files inside the crash handler.
void HandOverCrashDumpFolder(const zj::fs::CPath& folder)
{
    SetCrashDumpFolder(folder.GetText());
}

} // namespace

CAppSettings::CAppSettings() : m_company(kDefaultCompany)
{
    Load();
}

bool CAppSettings::Load()
{
    m_root.Clear();
    const bool loaded = CSettings::LoadXmlFile(m_root, zj::fs::CPath(kMainSettingsFile));
    if (loaded) {
        ReadKeys();
        FormFolders();
    }
    HandOverCrashDumpFolder(m_userDataFolder);
    if (!loaded)
        return false;
    const zj::fs::CPath additional = FindAdditionalFile();
    if (additional.IsEmpty())
        return true;
    GetLog().Write("core", 1, "Loading additional game.xml from '%s'", ToUtf8(additional).c_str());
    CSettingsGroup replacement;
    if (!CSettings::LoadXmlFile(replacement, additional))
        return false;
    m_root.Clear();
    replacement.CopyTo(m_root);
    ReadKeys();
    return true;
}

void CAppSettings::ReadKeys()
{
    const CSettingsGroup& settings = *m_root.GetChild(kSettingsKey, false);
    ReadText(settings, kCompanyKey, &m_company);
    ReadText(settings, kProductKey, &m_product);
    ReadText(settings, kWindowTitleKey, &m_windowTitle);
    ReadText(settings, kFullVersionKey, &m_fullVersion);
    if (settings.HasAttribute(kVersionKey))
        ReadDecimal(settings, kVersionKey, &m_version);
    if (settings.HasAttribute(kDebugKey))
        ReadDecimal(settings, kDebugKey, &m_debug);
    if (settings.HasAttribute(kRenderBandsKey)) {
        ReadDecimal(settings, kRenderBandsKey, &m_renderBands);
        m_renderBands = std::clamp(m_renderBands, 0, kMaxRenderBands);
    }
}

void CAppSettings::FormFolders()
{
    zj::fs::CFileManager& files = zj::fs::GetFileManager();
    m_userDataFolder = FormDataFolder(files.GetAppDataFolder(), m_company, m_product);
    m_sharedDataFolder = FormDataFolder(files.GetCommonAppDataFolder(), m_company, m_product);
}

zj::fs::CPath CAppSettings::FindAdditionalFile() const
{
    // Only a shared data folder below an accepted shared root may replace the settings.
    if (m_sharedDataFolder.IsEmpty())
        return zj::fs::CPath();
    zj::fs::CFileManager& files = zj::fs::GetFileManager();
    const zj::fs::CPath& name = GetAdditionalSettingsPath();
    zj::fs::CPath candidate = name.IsRelative() ? m_sharedDataFolder.Join(name.GetText()) : name;
    if (files.Exists(candidate))
        return candidate;
    candidate = m_sharedDataFolder.Join(kMainSettingsFile);
    if (files.Exists(candidate))
        return candidate;
    return zj::fs::CPath();
}

const CSettingsGroup& CAppSettings::GetResourceProfiles() const
{
    return *m_root.GetChild(kResourceProfilesKey, true);
}

CKeyStringStorage<88> CAppSettings::GetDefaultResourceProfile() const
{
    CKeyStringStorage<88> profile;
    profile.Assign(CKeyString::kNarrow, GetResourceProfiles().GetAttribute(kDefaultKey).c_str());
    return profile;
}

bool CAppSettings::IsLiveResourceProfile() const
{
    const CSettingsGroup& profiles = GetResourceProfiles();
    return !profiles.HasAttribute(kLiveKey) || profiles.GetAttribute(kLiveKey) == "true";
}

CAppSettings* GetAppSettings()
{
    if (g_appSettings == nullptr) {
        // Published only once it is built.
        auto* settings = new CAppSettings();
        g_appSettings = settings;
    }
    return g_appSettings;
}

void DestroyAppSettings()
{
    delete g_appSettings;
    g_appSettings = nullptr;
}

bool GetUserUiLanguage(std::string* language)
{
    return platform::os::GetUiLanguage(language);
}

} // namespace zj::core
