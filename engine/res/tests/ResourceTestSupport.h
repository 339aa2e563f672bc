#pragma once

// Shared by the resource manager's tests here and in tools/pack: a counting factory that
// makes sound descriptions for the type names it serves, a recording audio manager, and
// a fixture with a working folder (the current folder), a shared folder and a resource
// manager.
#include "engine/core/AppSettings.h"
#include "engine/core/BaseAudioManager.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"
#include "engine/fs/GamePackManager.h"
#include "engine/fs/tests/FsTestSupport.h"
#include "engine/res/PackagesHolder.h"
#include "engine/res/ProjectProfiles.h"
#include "engine/res/ResourceFactory.h"
#include "engine/res/ResourceManager.h"
#include "engine/res/SoundAssetDesc.h"
#include "engine/res/tests/ResTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zj::res::test {

using Trace = std::vector<std::string>;

inline std::vector<CAssetKey> Keys(const std::vector<std::string>& texts)
{
    std::vector<CAssetKey> keys;
    for (const std::string& text : texts)
        keys.push_back(Key(text));
    return keys;
}

inline std::vector<std::string> Texts(const std::vector<CAssetKey>& keys)
{
    std::vector<std::string> texts;
    for (const CAssetKey& key : keys)
        texts.push_back(Text(key));
    return texts;
}

// A factory serving the given type names with sound descriptions. It keeps each created
// asset's data, counts creates and releases per id and writes its calls into a trace
// (shared between factories when the test gives one).
class CCountingFactory : public CResourceFactory {
public:
    // What OnNewResource received for an id.
    struct CReceived {
        std::unique_ptr<CSoundAssetDesc> desc; // an owned copy
        bool owned = false;
        std::vector<std::string> blocks;
    };
    using Prepare = std::function<zj::core::Result(CXmlAssetDesc*, CAssetData*, bool)>;

    explicit CCountingFactory(const std::vector<std::string>& types, Trace* trace = nullptr, std::string name = "f")
        : CResourceFactory(Keys(types)), m_trace(trace != nullptr ? trace : &m_ownTrace), m_name(std::move(name))
    {
    }
    ~CCountingFactory() override { ReleaseAll(); }

    zj::core::Result GetDependencies(CAssetIdList*, const zj::core::CKeyString&) override
    {
        return zj::core::kResultOk;
    }

    zj::core::Result OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data) override
    {
        const std::string id = Text(desc->GetId());
        m_trace->push_back(m_name + " create " + id);
        ++newResourceCalls;
        zj::core::Result result = zj::core::kResultOk;
        if (IsLoaded(desc->GetId())) {
            result = zj::core::kErrorIdNotUnique;
        } else if (!Serves(desc->GetType())) {
            result = zj::core::kErrorAssetNotFound;
        } else {
            CReceived& received = m_received[id];
            received.desc = std::make_unique<CSoundAssetDesc>(static_cast<const CSoundAssetDesc&>(*desc));
            received.owned = desc->IsOwned();
            received.blocks.clear();
            for (uint32_t i = 0; i < data->blockCount; ++i)
                received.blocks.emplace_back(reinterpret_cast<const char*>(data->blocks[i].data), data->blocks[i].size);
            ++m_creates[id];
            m_loaded[id] = std::move(data);
        }
        ReleaseAssetDesc(desc);
        if (data != nullptr)
            GetResourceManager()->FreeAssetData(std::move(data), true);
        return result;
    }

    bool IsLoaded(const zj::core::CKeyString& id) const override { return m_loaded.count(Text(id)) != 0; }

    CXmlAssetDesc* CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                     const zj::core::CKeyString& type) override
    {
        ++descriptionsMade;
        return new CSoundAssetDesc(type, id, &profile);
    }

    zj::core::Result ReleaseResource(const zj::core::CKeyString& id) override
    {
        const auto found = m_loaded.find(Text(id));
        if (found == m_loaded.end())
            return zj::core::kErrorAssetNotFound;
        m_trace->push_back(m_name + " release " + found->first);
        ++m_releases[found->first];
        found->second->ReleaseBlocks();
        m_loaded.erase(found);
        return zj::core::kResultOk;
    }

    zj::core::Result ReleaseAll() override
    {
        ++releaseAllCalls;
        for (auto& [id, data] : m_loaded)
            data->ReleaseBlocks();
        m_loaded.clear();
        return zj::core::kResultOk;
    }

    zj::core::Result PrepareDataForPackaginge(CXmlAssetDesc* desc, CAssetData* data, bool utf32) override
    {
        return prepare ? prepare(desc, data, utf32) : CResourceFactory::PrepareDataForPackaginge(desc, data, utf32);
    }

    void ProcessPendingReleases() override { m_trace->push_back(m_name + " pending"); }

    int Creates(const std::string& id) const { return m_creates.count(id) != 0 ? m_creates.at(id) : 0; }
    int Releases(const std::string& id) const { return m_releases.count(id) != 0 ? m_releases.at(id) : 0; }
    size_t LoadedCount() const { return m_loaded.size(); }
    // Null when the id was never created.
    const CReceived* Received(const std::string& id) const
    {
        const auto found = m_received.find(id);
        return found != m_received.end() ? &found->second : nullptr;
    }
    Trace& GetTrace() { return *m_trace; }

    int newResourceCalls = 0;
    int descriptionsMade = 0;
    int releaseAllCalls = 0;
    Prepare prepare;

private:
    bool Serves(const zj::core::CKeyString& type) const
    {
        for (const CAssetKey& name : GetTypeNames()) {
            if (name.Equals(kNarrow, type))
                return true;
        }
        return false;
    }

    Trace m_ownTrace;
    Trace* m_trace;
    std::string m_name;
    std::map<std::string, std::unique_ptr<CAssetData>> m_loaded;
    std::map<std::string, int> m_creates;
    std::map<std::string, int> m_releases;
    std::map<std::string, CReceived> m_received;
};

// An audio manager that records StopAllAndClear into a trace; installed for its lifetime.
class CRecordingAudioManager : public zj::sound::CBaseAudioManager {
public:
    explicit CRecordingAudioManager(Trace* trace) : m_trace(trace) { zj::sound::SetAudioManager(this); }
    ~CRecordingAudioManager() override { zj::sound::SetAudioManager(nullptr); }

    void StopAllAndClear() override { m_trace->push_back("audio stop all"); }
    void PauseAll(bool) override {}
    void Update() override {}
    void StopAllOfType(const zj::sound::CSoundType&) override {}
    int32_t Play(const zj::core::CKeyString&, float, float, int32_t, int32_t, int32_t) override { return 0; }
    bool IsPlaying(int32_t) override { return false; }
    bool Pause(int32_t, bool) override { return false; }
    bool Stop(int32_t, int32_t) override { return false; }
    bool SetVolume(int32_t, float, int32_t, int32_t) override { return false; }
    float GetVolume(int32_t) override { return 0; }
    float GetTypeVolume(int32_t) override { return 0; }
    int32_t GetRepeatCount(const zj::core::CKeyString&) override { return 0; }
    float GetLength(const zj::core::CKeyString&) override { return 0; }
    float GetLength(int32_t) override { return 0; }
    bool SetPlayPosition(int32_t, float) override { return false; }

private:
    Trace* m_trace;
};

// Documents of a content tree.
inline std::string CollectionXml(const std::string& id, const std::vector<std::string>& assets)
{
    std::string body = "<collection id=\"" + id + "\">";
    for (const std::string& asset : assets)
        body += "<res id=\"" + asset + "\"/>";
    return Xml(body + "</collection>");
}

// One "profile" element: its id and its attributes as written.
struct CProfileXml {
    std::string id;
    std::string attributes;
};

inline std::string AssetXml(const std::string& type, const std::string& id, const std::vector<CProfileXml>& profiles)
{
    std::string body = "<" + type + " id=\"" + id + "\">";
    for (const CProfileXml& profile : profiles)
        body += "<profile id=\"" + profile.id + "\" " + profile.attributes + "/>";
    return Xml(body + "</" + type + ">");
}

inline std::string PackageXml(const std::string& id, const std::vector<std::pair<std::string, std::string>>& assets)
{
    std::string body = "<package id=\"" + id + "\">";
    for (const auto& [asset, collection] : assets)
        body += "<res id=\"" + asset + "\" collection=\"" + collection + "\"/>";
    return Xml(body + "</package>");
}

// "project/assetprofiles.xml": the current profile, then each profile and its reference.
inline std::string ProfilesXml(const std::string& current,
                               const std::vector<std::pair<std::string, std::string>>& profiles)
{
    std::string body = "<Profiles current_profile=\"" + current + "\">";
    for (const auto& [name, reference] : profiles)
        body += "<profile name=\"" + name + "\" reference=\"" + reference + "\"/>";
    return Xml(body + "</Profiles>");
}

inline std::string SettingsXml(const std::string& defaultProfile)
{
    return Xml("<settings><resources_profiles default=\"" + defaultProfile + "\" live=\"true\"/></settings>");
}

// A working folder (the current folder) and a shared folder below the test's own folder,
// the default access list over them (shared first), fresh settings and profiles, and a
// resource manager for the test.
class CResourceTreeTest : public zj::fs::test::CFolderTest {
protected:
    void SetUp() override
    {
        zj::fs::test::MakeFolder(m_working);
        zj::fs::test::MakeFolder(m_shared);
        ASSERT_TRUE(zj::fs::GetFileManager().SetCurrentFolder(zj::fs::test::Wide(m_working)));
        zj::fs::CFileAccessList list;
        list.Add(std::make_shared<zj::fs::CFapCommonAppDataDir>(zj::fs::test::Wide(m_shared)));
        list.Add(std::make_shared<zj::fs::CFapWorkingDir>());
        zj::fs::GetDefaultFileAccessList() = list;
        // Building the default list may have read the settings before the test wrote them.
        ResetSettings();
        m_manager = CreateResourceManager();
    }

    void TearDown() override
    {
        DestroyResourceManager();
        zj::fs::DestroyGamePackManager();
        ResetSettings();
        zj::fs::DestroyDefaultFileAccessList();
        CFolderTest::TearDown();
    }

    static void ResetSettings()
    {
        DestroyProjectProfiles();
        zj::core::DestroyAppSettings();
    }

    // Writes text to the file at relative (below the working folder), making its folders.
    void Write(const std::string& relative, const std::string& text) { WriteBelow(m_working, relative, text); }
    void WriteShared(const std::string& relative, const std::string& text) { WriteBelow(m_shared, relative, text); }

    static void WriteBelow(const std::string& root, const std::string& relative, const std::string& text)
    {
        const std::filesystem::path path = root + "/" + relative;
        std::filesystem::create_directories(path.parent_path());
        zj::fs::test::WriteText(path.string(), text);
    }

    // A collection folder "assets/<folder>" with id and sound assets of type, each
    // offering the profiles given, with a data file "<asset>.ogg" holding "<asset> data".
    void WriteCollection(const std::string& folder, const std::string& id, const std::vector<std::string>& assets,
                         const std::string& type = "TestSound", const std::vector<std::string>& profiles = {"xj"})
    {
        Write("assets/" + folder + "/collection.xml", CollectionXml(id, assets));
        for (const std::string& asset : assets) {
            std::vector<CProfileXml> offered;
            for (const std::string& profile : profiles)
                offered.push_back({profile, "file=\"" + asset + ".ogg\" volume=\"" + std::to_string(10 + offered.size()) +
                                                "\""});
            Write("assets/" + folder + "/" + asset + ".xml", AssetXml(type, asset, offered));
            Write("assets/" + folder + "/" + asset + ".ogg", asset + " data");
        }
    }

    // "packages/<id>.xml" listing the assets of collection.
    void WritePackage(const std::string& id, const std::string& collection, const std::vector<std::string>& assets)
    {
        std::vector<std::pair<std::string, std::string>> entries;
        for (const std::string& asset : assets)
            entries.emplace_back(asset, collection);
        Write("packages/" + id + ".xml", PackageXml(id, entries));
    }

    std::shared_ptr<CPackage> Package(const std::string& id) const
    {
        const auto found = m_manager->FindPackage(Key(id), false);
        return found != m_manager->GetPackages().end() ? *found : nullptr;
    }

    int32_t StateOf(const std::string& id) const
    {
        const auto package = Package(id);
        return package != nullptr ? package->GetState() : -2;
    }

    const std::string m_working = PathOf("work");
    const std::string m_shared = PathOf("shared");
    CResourceManager* m_manager = nullptr;
};

// Packages "one" (a, b, c) and "two" (d, e) of the collection "main" in live mode, with a
// counting factory (made after the resource manager, so that it registers) writing into
// m_trace.
class CTwoPackagesTest : public CResourceTreeTest {
protected:
    void SetUp() override
    {
        CResourceTreeTest::SetUp();
        WriteCollection("main.col", "main", {"a", "b", "c", "d", "e"});
        WritePackage("one", "main", {"a", "b", "c"});
        WritePackage("two", "main", {"d", "e"});
        m_factory = std::make_unique<CCountingFactory>(std::vector<std::string>{"TestSound"}, &m_trace);
        ASSERT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
    }

    Trace m_trace;
    std::unique_ptr<CCountingFactory> m_factory;
};

} // namespace zj::res::test
