#pragma once

// What the client tests share: the profile-save stand-in on 127.0.0.1, a listener that
// writes every call down, and a client made on the tests' platform entry.

#include "profilelib/src/SyncServerClient.h"

#include "gemkplatform/src/entry/EnvInfo.h"
#include "gemkplatform/testing/TestEntry.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "platform/os/tests/ScopedAdapters.h"
#include "services/common/testing/StandIn.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>
#include <openssl/evp.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace profilelib::test {

// The package the tests keep in step.
inline const PackageKey kFarm{"farm", "", ""};

inline const char kAppId[] = "app7";
inline const char kUserId[] = "u42";
inline const char kKey[] = "k3y!";
inline const char kDeviceA[] = "02:00:00:00:00:0A";
inline const char kDeviceB[] = "02:00:00:00:00:0B";

// MD5 in lower-case hexadecimal, straight from the crypto library.
inline std::string Md5Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr), 1);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    return hex;
}

inline Json::Value ParseJson(const std::string& text)
{
    Json::Value value;
    EXPECT_TRUE(Json::Reader().parse(text, value)) << text;
    return value;
}

inline netlib::converters::JsonObject Object(const std::string& text)
{
    return netlib::converters::JsonObject(ParseJson(text));
}

inline std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

inline std::string Compact(const netlib::converters::JsonObject& object) { return Compact(object.GetJsonValue()); }

// An adapter list whose first adapter has the address 02:00:00:00:00:<last>.
inline std::vector<platform::os::NetworkAdapter> Adapters(uint8_t last)
{
    return {{"lo", true, {0, 0, 0, 0, 0, 0}}, {"eth0", false, {0x02, 0, 0, 0, 0, last}}};
}

// The environment information of a machine whose first adapter ends in `last`, made as
// the desktop platform makes it.
inline std::shared_ptr<gemk::EnvInfoGeneric> MachineWithAdapter(uint8_t last)
{
    const platform::os::test::CScopedAdapters adapters(Adapters(last));
    return std::make_shared<gemk::EnvInfo<1>>();
}

// The tests' entry, with environment information that a test may swap between clients.
class CSwitchableEntry : public gemk::testing::CTestEntry {
public:
    std::shared_ptr<gemk::EnvInfoGeneric> GetEnvInfo() override { return m_Env; }
    void SetEnvInfo(std::shared_ptr<gemk::EnvInfoGeneric> env) { m_Env = std::move(env); }

private:
    std::shared_ptr<gemk::EnvInfoGeneric> m_Env;
};

struct StandInOptions {
    std::string secret = kKey;
    std::string certificatePath; // with keyPath: HTTPS
    std::string keyPath;
};

class CProfileServiceProcess {
public:
    bool Start(const gemk::testing::CTempTree& tree, const StandInOptions& options)
    {
        m_control = tree / "control.json";
        m_capture = tree / "capture.jsonl";
        return m_process.Start(ZJ_PROFILE_SERVICE,
            {"--secret", options.secret, "--control", m_control, "--capture", m_capture}, options.certificatePath,
            options.keyPath);
    }

    std::string Address() const { return m_process.Address(); }
    // The switches of the next answers (see services/profile_service/ProfileService.h).
    void SetControl(const std::string& json) const { std::ofstream(m_control, std::ios::binary) << json; }
    // Every request so far: method, target, contentEncoding, signature, hasSignature, body.
    std::vector<Json::Value> Requests() const
    {
        std::vector<Json::Value> requests;
        for (const std::string& line : services::testing::ReadLines(m_capture))
            requests.push_back(ParseJson(line));
        return requests;
    }

private:
    services::testing::CHttpStandIn m_process{"profile_service"};
    std::string m_control;
    std::string m_capture;
};

// Writes every listener call down as one line of text; hands out the data it was given.
class CRecordingListener : public ISyncListener {
public:
    explicit CRecordingListener(std::string data = "{}") : m_Data(std::move(data)) {}

    void OnCommandStarted(const PackageKey& package, int type) override
    {
        Add("started " + package.ToString() + " " + std::to_string(type));
    }
    netlib::converters::JsonObject GetPackageData(const PackageKey& package, uint64_t version) override
    {
        Add("data " + package.ToString() + " " + std::to_string(version));
        if (m_OnData)
            m_OnData();
        return Object(m_Data);
    }
    void OnNewVersion(const PackageKey& package, const netlib::converters::JsonObject& local,
        const netlib::converters::JsonObject& server, uint64_t version) override
    {
        Add("new " + package.ToString() + " " + Compact(local) + " " + Compact(server) + " " + std::to_string(version));
    }
    void OnCommandSucceeded(const PackageKey& package, int type, uint64_t version) override
    {
        Add("succeeded " + package.ToString() + " " + std::to_string(type) + " " + std::to_string(version));
    }
    void OnCommandFailed(const PackageKey& package, int type, int code, const std::string& message) override
    {
        Add("failed " + package.ToString() + " " + std::to_string(type) + " " + std::to_string(code) + " " + message);
    }

    const std::vector<std::string>& Calls() const { return m_Calls; }
    // Runs inside GetPackageData, after the call was written down.
    void OnData(std::function<void()> action) { m_OnData = std::move(action); }

private:
    void Add(std::string call) { m_Calls.push_back(std::move(call)); }

    std::string m_Data;
    std::vector<std::string> m_Calls;
    std::function<void()> m_OnData;
};

inline const netlib::Duration kNoLimit{0};
inline const netlib::Duration kLongLimit = std::chrono::seconds(20);

class ProfileClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_entryHolder->SetEnvInfo(MachineWithAdapter(0x0A));
        StartService({});
    }

    void StartService(const StandInOptions& options)
    {
        m_service = std::make_unique<CProfileServiceProcess>();
        ASSERT_TRUE(m_service->Start(m_tree, options));
    }

    std::string StatePath() const { return m_tree / "state/profile.json"; }

    // A client with the tests' identifiers on the state file.
    std::shared_ptr<SyncServerClient> MakeClient(const std::string& statePath, const std::string& key = kKey)
    {
        auto client = std::make_shared<SyncServerClient>();
        EXPECT_TRUE(client->Init(m_service->Address(), gemk::filesystem::Path(statePath)));
        client->SetSignatureKey(key);
        client->SetAppId(kAppId);
        client->SetUserId(kUserId);
        return client;
    }

    // Calls Update until the listener has heard `count` calls; false when that never came.
    static bool PumpUntil(ISyncServerClient& client, const CRecordingListener& listener, size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (listener.Calls().size() < count && std::chrono::steady_clock::now() < deadline) {
            client.Update();
            if (listener.Calls().size() < count)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return listener.Calls().size() == count;
    }

    // Waits until the stand-in has seen `count` requests.
    bool RequestsReached(size_t count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_service->Requests().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return m_service->Requests().size() >= count;
    }

    // The target of a signed query: the members as sent, then "&hash=" and the MD5 of the
    // values in ascending order of their names, then the key.
    static std::string SignedTarget(const std::string& members, const std::string& sortedValues,
        const std::string& key = kKey)
    {
        return "/?" + members + "&hash=" + Md5Hex(sortedValues + key);
    }
    static std::string UpdateTarget(const std::string& uid, uint64_t version, const std::string& key = kKey)
    {
        const std::string v = std::to_string(version);
        return SignedTarget("action=update&appid=app7&uid=" + uid + "&version=" + v, "updateapp7" + uid + v, key);
    }
    static std::string RestoreTarget(const std::string& uid, const std::string& key = kKey)
    {
        return SignedTarget("action=get_save&appid=app7&uid=" + uid, "get_saveapp7" + uid, key);
    }

    std::shared_ptr<CSwitchableEntry> m_entryHolder = std::make_shared<CSwitchableEntry>();
    gemk::testing::CScopedTestEntry m_entry{m_entryHolder};
    gemk::testing::CTempTree m_tree;
    std::unique_ptr<CProfileServiceProcess> m_service;
};

} // namespace profilelib::test
