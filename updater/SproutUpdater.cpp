/*
 * Drives an update run: it reads the recorded version, asks the service for the next one again and
 * again, then saves the version reached and deals with leftover files. Run wraps RunUpdate in a
 * connection to the host, and GetUpdateFrom performs one round of query, check and installation.
 * RunUpdate must set m_appClass, m_appCode and m_configPath before the first round, because the
 * query and the folder names are built from them. An early exit status set by GetUpdateFrom ends
 * the run before anything is saved.
 */
#include "updater/SproutUpdater.h"
#include "updater/SproutUpdaterLog.h"

#include "updater/LogRecord.h"
#include "updater/TextConversion.h"
#include "updater/UpdaterConfig.h"
#include "updater/UrlContent.h"

#include <curl/curl.h>
#include <json/json.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <set>


namespace updater {

namespace {

const char kRunUpdate[] = "SproutUpdater::RunUpdate";
const char kGetUpdateFrom[] = "SproutUpdater::GetUpdateFrom";
// With class "a", code "b" and version "1.2" the filled query begins
// "/a/b/next_update/?version=1.2&ts=".
const char kQueryTemplate[] = "/$(AppClass)/$(AppCode)/next_update/?version=$(Version)&ts=$(TimeStamp)";
constexpr int kTimeoutMs = 2000;
// A service that never stops offering versions must not keep the run going for ever.
constexpr size_t kMaxVersionsPerRun = 32;
constexpr size_t kMaxVersionLength = 64;

// The value percent-encoded; letters, digits, ".", "_", "-" and "~" stay as they are.
std::string Escaped(const std::string& value)
{
    char* escaped = curl_easy_escape(nullptr, value.c_str(), static_cast<int>(value.size()));
    // A null result becomes empty text, which removes the placeholder from the query.
    if (escaped == nullptr)
        return std::string();
    std::string text(escaped);
    curl_free(escaped);
    return text;
}

void ReplaceFirst(std::string* text, const std::string& placeholder, const std::string& value)
{
    const size_t at = text->find(placeholder);
    if (at != std::string::npos)
        text->replace(at, placeholder.size(), value);
}

std::string AssertionText(const char* condition)
{
    return std::string("ERROR: Assertion failed: \"") + condition + "\" ";
}

// The body as JSON; false for text that is no JSON or that the reader refuses (it
// throws past its nesting limit).
bool ParseAnswer(const std::string& body, Json::Value* root)
{
    try {
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        return reader->parse(body.data(), body.data() + body.size(), root, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

// The first check the answer fails, or null when it names an update. "version" and
// "link" must be texts as well as members.
const char* FailedCheck(const std::string& body, Json::Value* root)
{
    if (!ParseAnswer(body, root))
        return "jsonReader.parse(resp, jsonRoot)";
    // The object test comes first because JsonCpp raises an error when a member is looked up in a
    // value such as a number or an array. The same holds for "update" below.
    if (!root->isObject() || !root->isMember("update"))
        return "jsonRoot.isMember(\\\"update\\\")";
    const Json::Value& update = (*root)["update"];
    if (!update.isObject())
        return "jsonRoot[\\\"update\\\"].isObject()";
    if (!update.isMember("version") || !update["version"].isString())
        return "jsonRoot[\\\"update\\\"].isMember(\\\"version\\\")";
    if (!update.isMember("link") || !update["link"].isString())
        return "jsonRoot[\\\"update\\\"].isMember(\\\"link\\\")";
    // From here GetUpdateFrom can read both members as strings without testing them again.
    return nullptr;
}

// A version goes into the configuration, the next query and the log, so it must be a
// short plain text: letters, digits, ".", "_" and "-".
bool IsVersionText(const std::string& version)
{
    const auto plain = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '_'
               || c == '-';
    };
    // Emptiness needs its own test, since all_of is true for an empty range. A text of 64
    // characters passes and one of 65 is refused.
    return !version.empty() && version.size() <= kMaxVersionLength
           && std::all_of(version.begin(), version.end(), plain);
}

} // namespace

std::string GameFileNameOf(const std::string& gamePath)
{
    // "C:\Games\play.exe" gives "play.exe"; a path that ends in a backslash gives an empty name.
    const size_t slash = gamePath.rfind('\\');
    return slash == std::string::npos ? gamePath : gamePath.substr(slash + 1);
}

SproutUpdater::SproutUpdater(UpdaterSettings settings) : m_settings(std::move(settings)) {}

bool SproutUpdater::Run(const std::string& gameFileName, const std::string& appClass, const std::string& appCode,
                        int port)
{
    // The client exists before RunUpdate starts because the download reports through it. The
    // timeouts limit how long a silent host can hold up each send or receive.
    m_client = std::make_unique<ZMQClient>(port);
    m_client->SetSendTimeout(kTimeoutMs);
    m_client->SetReceiveTimeout(kTimeoutMs);
    m_gameFileName = AcpTextToWide(gameFileName);
    m_gameReplaced = false;
    const bool result = RunUpdate(appClass, appCode);
    // When space runs short, DownloadAndExtract has already sent its own "completed", so testing
    // the exit status also prevents a second one.
    if (!m_gameReplaced && m_earlyExitStatus == 0)
        Exchange("completed");
    m_client.reset();
    return result;
}

bool SproutUpdater::RunUpdate(const std::string& appClass, const std::string& appCode)
{
    UPDATER_LOG(kSeverityInfo, 1, kRunUpdate, "Call update with " + appClass + " " + appCode);
    m_configPath = "up_" + appClass + ".bin";
    UPDATER_LOG(kSeverityInfo, 1, kRunUpdate, "Target config is. " + m_configPath);
    m_appClass = AcpTextToWide(appClass);
    m_appCode = AcpTextToWide(appCode);
    // The file name depends on the class alone and the key on class and code: "a" and "b" give
    // "up_a.bin" and "a_b". Codes of one class therefore share a file.
    const std::string key = WideTextToAcp(m_appClass) + "_" + WideTextToAcp(m_appCode);
    std::string current = GetUpdaterConfig(m_configPath).GetValue(key);
    if (current.empty())
        current = "0.0.0";
    UPDATER_LOG(kSeverityInfo, 1, kRunUpdate, "Current version is: " + current);

    // Seeded with the starting version, so a cycle back to it is noticed too. Starting at 1.0, the
    // answers 1.1 and then 1.0 end the loop at the second answer, and 1.0 is what gets saved.
    std::set<std::string> reached{current};
    for (;;) {
        const std::string next = GetUpdateFrom(current);
        // Must come before the comparison below: an early exit also returns the unchanged version
        // and would otherwise fall through to saving the configuration.
        if (m_earlyExitStatus != 0)
            return true; // the process ends without recording anything
        // Refused answers and failed installations return the version passed in, so they end the
        // loop just as an answer naming the current version does.
        if (next == current)
            break;
        current = next;
        UPDATER_LOG(kSeverityInfo, 1, kRunUpdate, "Update to version: " + next);
        if (!reached.insert(next).second) {
            UPDATER_LOG(kSeverityWarn, 1, kRunUpdate, "Version " + next + " was reached before in this run; stop asking.");
            break;
        }
        // The set also holds the starting version, so it exceeds 32 when the 32nd new version has
        // been installed.
        if (reached.size() > kMaxVersionsPerRun) {
            UPDATER_LOG(kSeverityWarn, 1, kRunUpdate,
                        std::to_string(kMaxVersionsPerRun) + " versions installed in this run; stop asking.");
            break;
        }
    }

    UPDATER_LOG(kSeverityInfo, 1, kRunUpdate, key + " update key to " + current);
    UpdaterConfig& config = GetUpdaterConfig(m_configPath);
    // Save is attempted only after the key was accepted; both failures are logged and the run goes
    // on.
    if (!config.SetValue(key, current))
        UPDATER_LOG(kSeverityErr, 1, kRunUpdate, "Config key is no XML name: " + EscapedText(key));
    else if (!config.Save())
        UPDATER_LOG(kSeverityErr, 1, kRunUpdate, "Config save failed: " + config.Path());
    UPDATER_LOG(kSeverityInfo, 1, kRunUpdate, "Update updater config finsih.");
    // Runs even when no update was found, so files left by an earlier run get another chance to be
    // moved.
    CheckUnprocessedFiles();
    UPDATER_LOG(kSeverityInfo, 1, kRunUpdate, "Update process finish");
    return true;
}

std::string SproutUpdater::GetUpdateFrom(const std::string& version)
{
    std::string query = kQueryTemplate;
    // Escaped turns "$" into "%24", so a value filled in here cannot be mistaken for one of the
    // later placeholders.
    ReplaceFirst(&query, "$(AppClass)", Escaped(WideTextToAcp(m_appClass)));
    ReplaceFirst(&query, "$(AppCode)", Escaped(WideTextToAcp(m_appCode)));
    ReplaceFirst(&query, "$(Version)", Escaped(version));
    ReplaceFirst(&query, "$(TimeStamp)", std::to_string(static_cast<long long>(std::time(nullptr))));
    const std::string address = m_settings.serviceAddress + query;
    UPDATER_LOG(kSeverityInfo, 1, kGetUpdateFrom, "Formed update URL: " + address);
    const std::string body = GetUrlContent(address);
    UPDATER_LOG(kSeverityInfo, 1, kGetUpdateFrom, "Update URL responce: " + body);

    Json::Value root;
    if (const char* failed = FailedCheck(body, &root)) {
        UPDATER_LOG(kSeverityWarn, 1, kGetUpdateFrom, AssertionText(failed));
        return version;
    }
    const std::string next = root["update"]["version"].asString();
    // Checked before the link is used, so a refused version causes no download.
    if (!IsVersionText(next)) {
        UPDATER_LOG(kSeverityWarn, 1, kGetUpdateFrom, "Version refused: \"" + EscapedText(next) + "\"");
        return version;
    }
    UPDATER_LOG(kSeverityInfo, 1, kGetUpdateFrom, "Require update.");
    const int result = DownloadAndExtract(root["update"]["link"].asString());
    UPDATER_LOG(kSeverityInfo, 1, kGetUpdateFrom, "DownloadAndExtract finished.");
    switch (result) {
    // The version returned for an early exit is not used; RunUpdate looks at m_earlyExitStatus
    // first.
    case kInstallerStarted:
        UPDATER_LOG(kSeverityInfo, 1, kGetUpdateFrom, "Recive termitaning .exe.");
        m_earlyExitStatus = 1;
        return version;
    case kNotEnoughSpace:
        UPDATER_LOG(kSeverityInfo, 1, kGetUpdateFrom, "Unable update");
        m_earlyExitStatus = 1;
        return version;
    case kPackageNotInstalled:
        UPDATER_LOG(kSeverityErr, 1, kGetUpdateFrom, "Update to version " + next + " not installed.");
        return version;
    default:
        // Reached for kPackageInstalled, the one result that moves the run on to the next version.
        return next;
    }
}

void SproutUpdater::Exchange(const std::string& text)
{
    // There is no client outside Run, for example when RunUpdate is called directly; the message
    // is then dropped.
    if (m_client)
        m_client->Exchange(text);
}

void SproutUpdater::Log(const char* location, int severity, int level, const char* function,
                        const std::string& message) const
{
    AddLog(location, message, *this, severity, level, function);
}

} // namespace updater
