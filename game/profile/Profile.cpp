/*
 * Keeps one protocol with the client sections built on it, and a JSON document of local settings
 * and user data. Load reads the document, Normalize repairs its shape, and the stored volumes and
 * notification choice go on to the audio manager and the application. Getters read the document;
 * setters change it and raise m_modified, and Update, after driving the protocol, writes the file
 * once for however many changes were made. The constructor gives defaults only, so the owner calls
 * Load to get the stored values. Without a settings folder the same paths work in memory.
 */
#include "game/profile/Profile.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/FileManager.h"
#include "game/app/ApplicationLink.h"
#include "game/app/GameApplication.h"
#include "game/app/api/Server.h"
#include "game/profile/ClientBonusActions.h"
#include "game/profile/ClientEvents.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/ClientLeaderboards.h"
#include "game/profile/ClientMessages.h"
#include "game/profile/ClientNews.h"
#include "game/profile/ClientPromocode.h"
#include "game/profile/ClientPurchase.h"
#include "game/profile/ClientQuests.h"
#include "game/profile/ClientShop.h"
#include "game/profile/ClientSocial.h"
#include "game/profile/ClientStickers.h"
#include "game/profile/ClientTournament.h"
#include "game/profile/Protocol.h"
#include "platform/os/FileOperations.h"

#include <algorithm>
#include <string>

namespace game {
namespace {

const char kProfileName[] = "profile";
const char16_t kLocalSuffix[] = u".local";

// Applied both when a volume is read and when it is set: 130 becomes 100 and -5 becomes 0.
int LimitVolume(int volume)
{
    return std::clamp(volume, 0, 100);
}

void SetAudioGroupVolume(const zj::core::CKeyString& group, int volume)
{
    // Without an audio manager nothing is played louder or softer, but the setting itself is still
    // stored by the caller.
    if (zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager())
        audio->SetGroupVolume(group, static_cast<float>(volume));
}

const zj::core::CKeyStringStorage<8> kSoundGroup("sound");
const zj::core::CKeyStringStorage<8> kGameGroup("game");
const zj::core::CKeyStringStorage<8> kMusicGroup("music");

// folder + "/" (unless it ends with a separator) + name + ".local".
zj::fs::CPath FirstPath(const zj::fs::CPath& folder, const std::string& name)
{
    std::u16string text = folder.GetText();
    // Both separators count, so "/data/game" and "/data/game/" with the name "profile" both give
    // "/data/game/profile.local".
    if (text.empty() || (text.back() != u'/' && text.back() != u'\\'))
        text += u'/';
    return zj::fs::CPath(text + zj::core::AnsiToWide(name) + kLocalSuffix);
}

// Where earlier versions kept the file: folder and name run together.
zj::fs::CPath OldPath(const zj::fs::CPath& folder, const std::string& name)
{
    // The folder "/data/game" and the name "profile" give "/data/gameprofile.local", a file beside
    // the folder and not in it. When the folder text ends with a separator this is the same path
    // as FirstPath.
    return zj::fs::CPath(folder.GetText() + zj::core::AnsiToWide(name) + kLocalSuffix);
}

// The whole file, or an empty buffer when it cannot be read or is too large to be ours.
ByteBuffer ReadWholeFile(const zj::fs::CPath& path)
{
    zj::fs::CFileManager& files = zj::fs::GetFileManager();
    zj::fs::FileDescription* file = files.Open(path, zj::fs::kFileRead);
    if (!file)
        return ByteBuffer();
    const uint32_t size = files.GetFileSize(file);
    std::string bytes;
    // An empty or oversized file skips the reading and leaves bytes empty, so no buffer larger
    // than the JSON limit is allocated.
    if (size != 0 && size <= Value::kMaxJsonBytes) {
        bytes.resize(size);
        uint32_t done = 0;
        // One Read may deliver less than was asked, so reading goes on from where the last one
        // ended; a Read of 0 bytes ends the loop early.
        while (done < size) {
            const uint32_t got = files.Read(file, bytes.data() + done, size - done);
            if (got == 0)
                break;
            done += got;
        }
        // A short read is dropped whole: 60 bytes of a 100-byte file give an empty buffer, not
        // half a JSON text.
        bytes.resize(done == size ? size : 0);
    }
    // Reached with or without a full read, so the opened file is closed on each path.
    files.Close(file);
    return ByteBuffer(bytes);
}

} // namespace

void ClampIntSetting(Value& value, int low, int high, int fallback)
{
    // std::clamp is undefined when the low bound is above the high one, so swapped bounds are put
    // in order first.
    if (high < low)
        std::swap(low, high);
    // The type is checked before the number: with bounds 0 and 100 and fallback 100, the int 150
    // becomes 100, the int 40 stays, and the string "40" becomes 100.
    if (value.GetType() != Value::ValueTypeInt)
        value = std::clamp(fallback, low, high);
    else
        value = std::clamp(value.AsInt(), low, high);
}

// Called again for each read and write, so a folder removed while the game runs is made anew at
// the next use. An empty path means no application or no configured folder; callers test for it
// through HasSettingsFolder.
zj::fs::CPath GetSettingsFolder()
{
    CGameApplication* application = CGameApplication::GetInstance();
    if (!application)
        return zj::fs::CPath();
    zj::fs::CPath folder(application->GetSettingsPath());
    if (folder.IsEmpty())
        return folder;
    zj::fs::CFileManager& files = zj::fs::GetFileManager();
    if (!files.Exists(folder)) {
        files.CreateFolders(folder);
        // Changes no permission here: the folder stays the player's own (0700).
        files.CreateSharedFolder(folder, false);
    }
    return folder;
}

CProfile::CProfile()
{
    // Made first, because each section below is given this pointer.
    m_protocol = new profile::CProtocol();
    m_localProfile = Value(Value::ValueTypeObject);
    // The data-model order.
    m_info = new profile::CClientInfo(m_protocol);
    m_levels = new profile::CClientLevels(m_protocol);
    m_purchase = new profile::CClientPurchase(m_protocol);
    m_shop = new profile::CClientShop(m_protocol);
    m_quests = new profile::CClientQuests(m_protocol);
    m_promocode = new profile::CClientPromocode(m_protocol);
    m_social = new profile::CClientSocial(m_protocol);
    m_news = new profile::CClientNews(m_protocol);
    m_messages = new profile::CClientMessages(m_protocol);
    m_events = new profile::CClientEvents(m_protocol);
    m_bonusActions = new profile::CClientBonusActions(m_protocol);
    m_tournament = new profile::CClientTournament(m_protocol);
    m_leaderboards = new profile::CClientLeaderboards(m_protocol);
    m_stickers = new profile::CClientStickers(m_protocol);
    if (CGameApplication* application = CGameApplication::GetInstance())
        application->AddEventReceiver(this);
    // Fills the empty object with the default settings, so the getters have values to read even
    // before Load.
    Normalize();
}

// Nothing is saved here; an owner that wants changes made since the last Update kept calls Save
// before deleting the profile.
CProfile::~CProfile()
{
    // Every section goes before the protocol it unregisters from.
    delete m_stickers;
    delete m_quests;
    delete m_purchase;
    delete m_messages;
    delete m_promocode;
    delete m_shop;
    delete m_levels;
    delete m_info;
    delete m_news;
    delete m_bonusActions;
    delete m_leaderboards;
    delete m_social;
    delete m_events;
    delete m_tournament;
    m_stickers = nullptr;
    m_quests = nullptr;
    m_purchase = nullptr;
    m_messages = nullptr;
    m_promocode = nullptr;
    m_shop = nullptr;
    m_levels = nullptr;
    m_info = nullptr;
    m_news = nullptr;
    m_bonusActions = nullptr;
    m_leaderboards = nullptr;
    m_social = nullptr;
    m_events = nullptr;
    m_tournament = nullptr;
    if (CGameApplication* application = CGameApplication::GetInstance())
        application->RemoveEventReceiver(this);
    // Still needed while the sections were being deleted, so it goes last.
    delete m_protocol;
    m_protocol = nullptr;
}

void CProfile::Update()
{
    // The protocol runs first, so a setting changed by a section during its update is written in
    // this same call.
    m_protocol->Update();
    if (m_modified)
        Save();
}

bool CProfile::SocialLogin(const std::string& socialId, const std::string& value, const std::string& token)
{
    return m_protocol->Login(socialId, value, token);
}

void CProfile::ResetSession()
{
    m_protocol->ResetAll();
}

// The stored login name is cleared even when Logout then answers false because no user id is
// known. A false result therefore does not mean that the name was kept.
bool CProfile::ForgetUser()
{
    SetUserLogin(std::string());
    return m_protocol->Logout();
}

// The protocol uses id 0 for nobody logged in.
bool CProfile::HasUserId() const
{
    return m_protocol->GetUserId() != 0;
}

bool CProfile::IsProtocolLoaded() const
{
    return m_protocol->IsLoaded();
}

bool CProfile::HasError() const
{
    return m_protocol->HasError();
}

int CProfile::GetLastErrorCode() const
{
    return m_protocol->GetLastErrorCode();
}

void CProfile::ClearError()
{
    m_protocol->ClearError();
}

// Batches of deferred commands do not count as waiting, since IsBusy leaves them out; only
// commands sent on their own do.
bool CProfile::IsWaitingForServer() const
{
    CGameApplication* application = CGameApplication::GetInstance();
    api::IServer* server = application ? application->GetServer() : nullptr;
    if (!server)
        return false;
    return !server->IsReady() || m_protocol->IsBusy();
}

// Works from the outside in: each container is made an object before its members are looked up.
// Keys it does not check are left as they are. It does not raise m_modified, so repairs alone
// cause no write; they reach the file with the next Save.
void CProfile::Normalize()
{
    if (m_localProfile.GetType() != Value::ValueTypeObject)
        m_localProfile = Value(Value::ValueTypeObject);
    Value& settings = m_localProfile["settings"];
    if (settings.GetType() != Value::ValueTypeObject)
        settings = Value(Value::ValueTypeObject);
    // A missing or wrongly typed volume becomes 100, full loudness, while a stored 250 is limited
    // to 100 and a stored 0 stays silent.
    ClampIntSetting(settings["sound_volume"], 0, 100, 100);
    ClampIntSetting(settings["music_volume"], 0, 100, 100);
    if (settings["push_notifications"].GetType() != Value::ValueTypeBool)
        settings["push_notifications"] = true;
    Value& profile = m_localProfile["profile"];
    if (profile.GetType() != Value::ValueTypeObject)
        profile = Value(Value::ValueTypeObject);
    if (profile["user_data"].GetType() != Value::ValueTypeObject)
        profile["user_data"] = Value(Value::ValueTypeObject);
    if (profile["user_login"].GetType() != Value::ValueTypeString)
        profile["user_login"] = "";
}

bool CProfile::HasSettingsFolder(const zj::fs::CPath& folder)
{
    if (!folder.IsEmpty())
        return true;
    // Each read and write passes through here, so the flag keeps the message from being repeated
    // at every save.
    if (!m_saidNoFolder) {
        m_saidNoFolder = true;
        DebugPrint("Local profile: no settings folder, kept in memory only");
    }
    return false;
}

// Looks at the new path first and turns to the old one only when no file is there, so a leftover
// old file cannot replace newer settings.
ByteBuffer CProfile::ReadLocalFile(const std::string& name)
{
    if (name.empty())
        return ByteBuffer();
    const zj::fs::CPath folder = GetSettingsFolder();
    if (!HasSettingsFolder(folder))
        return ByteBuffer();
    zj::fs::CFileManager& files = zj::fs::GetFileManager();
    zj::fs::CPath path = FirstPath(folder, name);
    if (files.Exists(path))
        return ReadWholeFile(path);
    zj::fs::CPath old = OldPath(folder, name);
    if (!files.Exists(old))
        return ByteBuffer();
    // The bytes are returned whether or not the move succeeds. If the write fails, the old file
    // stays and is found again at the next reading.
    const ByteBuffer bytes = ReadWholeFile(old);
    // The old file goes only once its bytes are safe at the new place.
    if (WriteLocalFile(name, bytes))
        files.DeletePath(old);
    return bytes;
}

bool CProfile::WriteLocalFile(const std::string& name, const ByteBuffer& bytes)
{
    // An empty name would otherwise address a file called just ".local".
    if (name.empty())
        return false;
    const zj::fs::CPath folder = GetSettingsFolder();
    if (!HasSettingsFolder(folder))
        return false;
    // Through the durable writer: a crash leaves either the old file or the new one.
    const zj::fs::CPath path = FirstPath(folder, name);
    return platform::os::WriteFileDurably(zj::core::ToUtf8(path), bytes.Data(), static_cast<size_t>(bytes.Size()));
}

void CProfile::ParseLocalProfile(const ByteBuffer& bytes)
{
    const char* data = static_cast<const char*>(bytes.Data());
    // The length is passed because the bytes have no terminator. A buffer without data takes the
    // other branch, as a std::string must not be built from a null pointer; Normalize then turns
    // the null value into the defaults.
    m_localProfile = data ? Value::FromJson(std::string(data, static_cast<size_t>(bytes.Size()))) : Value();
    Normalize();
}

// Needs the audio manager and the application to exist already if the stored values are to take
// effect, since each is skipped when absent. The values are applied after parsing, so they are the
// repaired ones.
bool CProfile::Load()
{
    ParseLocalProfile(ReadLocalFile(kProfileName));
    DebugPrint("Local profile: %s", m_localProfile.ToString().c_str());
    SetAudioGroupVolume(kSoundGroup, GetSoundVolume());
    SetAudioGroupVolume(kMusicGroup, GetMusicVolume());
    if (CGameApplication* application = CGameApplication::GetInstance())
        application->SetPushNotifications(GetPushNotifications());
    return true;
}

bool CProfile::Save()
{
    // Repairs the document before writing, so code that put a wrong type into a checked setting
    // does not get it into the file.
    Normalize();
    WriteLocalFile(kProfileName, ByteBuffer(m_localProfile.ToString()));
    // Cleared whatever the write answered, so without a settings folder Update does not try again
    // each frame. The next setter raises it again.
    m_modified = false;
    return true;
}

int32_t CProfile::GetSoundVolume() const
{
    return LimitVolume(Setting("sound_volume").AsInt());
}

int32_t CProfile::GetMusicVolume() const
{
    return LimitVolume(Setting("music_volume").AsInt());
}

bool CProfile::GetPushNotifications() const
{
    const Value& value = Setting("push_notifications");
    // Only a stored false turns notifications off; a value that is not a bool counts as true, the
    // same default that Normalize writes.
    return value.GetType() != Value::ValueTypeBool || value.AsBool();
}

bool CProfile::GetUserAgreement() const
{
    return Setting("user_agreement").AsBool();
}

bool CProfile::GetDisableWifiWindow() const
{
    return Setting("disable_wifi_window").AsBool();
}

bool CProfile::GetAutoLogin() const
{
    return Setting("auto_login").AsBool();
}

bool CProfile::GetNeedShowRateApp() const
{
    return Setting("need_show_rate_app").AsBool();
}

bool CProfile::GetRateAppCompleted() const
{
    return Setting("rate_app_completed").AsBool();
}

bool CProfile::GetTryLogin() const
{
    return Setting("try_login").AsBool();
}

bool CProfile::IsFullscreen() const
{
    return Setting("fullscreen").AsBool();
}

std::string CProfile::GetLastVersion() const
{
    return Setting("last_version").AsString();
}

// The result is a reference, so a caller that needs the name beyond the next SetUserLogin or Load
// takes a copy.
const std::string& CProfile::GetUserLogin() const
{
    return m_localProfile["profile"]["user_login"].AsString();
}

const Value& CProfile::GetUserData(const std::string& key) const
{
    return m_localProfile["profile"]["user_data"][key];
}

// The common path of the settings setters. The old value is not compared, so setting the same
// value again also leads to a write at the next Update.
void CProfile::SetSetting(const char* key, const Value& value)
{
    m_localProfile["settings"][key] = value;
    m_modified = true;
}

void CProfile::SetSoundVolume(int32_t volume)
{
    // Limited before it is stored, so the document and the audio groups get the same number.
    volume = LimitVolume(volume);
    SetSetting("sound_volume", Value(volume));
    SetAudioGroupVolume(kSoundGroup, volume);
    // One setting drives two groups: the game group follows the sound volume.
    SetAudioGroupVolume(kGameGroup, volume);
}

void CProfile::SetMusicVolume(int32_t volume)
{
    volume = LimitVolume(volume);
    SetSetting("music_volume", Value(volume));
    SetAudioGroupVolume(kMusicGroup, volume);
}

void CProfile::SetPushNotifications(bool enabled)
{
    SetSetting("push_notifications", Value(enabled));
    // Reads the choice back through the getter, so the application is told what the document now
    // holds.
    if (CGameApplication* application = CGameApplication::GetInstance())
        application->SetPushNotifications(GetPushNotifications());
}

void CProfile::AcceptUserAgreement()
{
    SetSetting("user_agreement", Value(true));
}

void CProfile::RevokeUserAgreement()
{
    SetSetting("user_agreement", Value(false));
}

void CProfile::DisableWifiWindow()
{
    SetSetting("disable_wifi_window", Value(true));
}

void CProfile::SetAutoLogin(bool enabled)
{
    SetSetting("auto_login", Value(enabled));
}

void CProfile::SetNeedShowRateApp(bool due)
{
    SetSetting("need_show_rate_app", Value(due));
}

void CProfile::SetRateAppCompleted(bool completed)
{
    SetSetting("rate_app_completed", Value(completed));
}

void CProfile::SetTryLogin(bool tried)
{
    SetSetting("try_login", Value(tried));
}

void CProfile::SetFullscreen(bool fullscreen)
{
    SetSetting("fullscreen", Value(fullscreen));
    // The mode is stored first and applied at once; the file follows at the next Update.
    if (CGameApplication* application = CGameApplication::GetInstance())
        application->ApplyScreenMode(fullscreen);
}

void CProfile::SetLastVersion(const std::string& version)
{
    SetSetting("last_version", Value(version));
}

// Lives under "profile" and not "settings", so it cannot go through SetSetting and raises
// m_modified itself.
void CProfile::SetUserLogin(const std::string& login)
{
    m_localProfile["profile"]["user_login"] = login;
    m_modified = true;
}

void CProfile::SetUserData(const std::string& key, const Value& value)
{
    m_localProfile["profile"]["user_data"][key] = value;
    m_modified = true;
}

} // namespace game
