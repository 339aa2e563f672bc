#pragma once

#include "services/common/testing/ChildProgram.h"
#include "updater/tests/Signing.h"
#include "updater/tests/StandIns.h"
#include "updater/tests/ZipBuilder.h"

#include "platform/os/FileSystem.h"
#include "platform/os/tests/TestFolder.h"

#include <json/json.h>
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace updater::test {

using platform::os::test::CTestFolder;
using platform::os::test::ReadText;
using platform::os::test::WriteText;

// A line of the updater's log as the tests compare it, its time masked.
inline std::string Line(const char* severity, const char* function, const std::string& message)
{
    return std::string(" ") + severity + " hh:mm:ss UnName_0 " + function + " " + message;
}

// Names the cases of a parametrised table after their "name" member.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};

// What one run of the program left.
struct UpdaterRun {
    int status = -1;
    std::string output; // standard output
    std::string errors; // standard error
    size_t logStart = 0; // where the run's records begin in "updater.log"
};

// Runs the built SproutUpdater in a fresh folder against the update service and host
// stand-ins, as "SproutUpdater abc 17 <host port> <run folder>/<game name>", with a
// publisher key made for the test. Packages are served from "root/pkg".
class CUpdaterProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_publisher.IsValid());
        ASSERT_EQ(::mkdir(Root().c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((Root() + "/pkg").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(RunFolder().c_str(), 0700), 0);
        WriteText(m_folder / "publisher.pem", m_publisher.PublicPem());
        SaveScript();
        ASSERT_TRUE(m_service.Start(Root(), m_folder / "script.json", m_folder / "requests.log"));
        ASSERT_TRUE(m_host.Start(m_folder / "host.log"));
    }

    std::string Root() const { return m_folder / "root"; }
    std::string RunFolder() const { return m_folder / "run"; }
    std::string InRun(const std::string& name) const { return RunFolder() + "/" + name; }

    // --- what the update service offers

    void SaveScript() { WriteText(m_folder / "script.json", Json::writeString(Json::StreamWriterBuilder(), m_script)); }

    void AnswerQuery(const std::string& version, int status, const std::string& body)
    {
        m_script["next_update"]["versions"][version]["status"] = status;
        m_script["next_update"]["versions"][version]["body"] = body;
        SaveScript();
    }

    // The service names the update from one version to the next.
    void Offer(const std::string& from, const std::string& to, const std::string& link)
    {
        Json::Value answer;
        answer["update"]["version"] = to;
        answer["update"]["link"] = link;
        Json::StreamWriterBuilder oneLine;
        oneLine["indentation"] = "";
        AnswerQuery(from, 200, Json::writeString(oneLine, answer));
    }

    void OverrideFile(const std::string& name, const char* member, Json::UInt64 value)
    {
        m_script["files"]["/pkg/" + name][member] = value;
        SaveScript();
    }

    std::string Link(const std::string& name) const { return m_service.Address() + "/pkg/" + name; }

    // Serves the bytes under the name, with the publisher's signature beside them.
    void Serve(const std::string& name, const std::string& bytes, bool sign = true)
    {
        WriteText(Root() + "/pkg/" + name, bytes);
        if (sign)
            WriteText(Root() + "/pkg/" + name + ".sig", m_publisher.Sign(bytes));
    }

    std::string Zip(const std::vector<ZipEntry>& entries)
    {
        const std::string path = m_folder / "building.zip";
        EXPECT_TRUE(BuildZip(path, entries));
        return ReadText(path);
    }

    // A data file of its own size, so that its download reports progress.
    static ZipEntry DataEntry(const std::string& name, size_t size, char seed)
    {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<char>(seed + i * 131 + i / 7);
        return {name, data, true, S_IFREG | 0644};
    }

    static ZipEntry FolderEntry(const std::string& name) { return {name, "", true, S_IFDIR | 0755}; }

    ZipEntry GameEntry() const { return {m_gameName, GameBytes(), true, S_IFREG | 0755}; }

    // --- the run

    // Starts the program with the arguments (the usual ones when empty) and the
    // environment changes; standard output goes to a file, or to a pipe the test reads
    // when toPipe is set.
    bool StartUpdater(CChildProgram* program, UpdaterRun* run, std::vector<std::string> arguments = {},
                      std::map<std::string, std::optional<std::string>> environment = {}, bool toPipe = false)
    {
        if (arguments.empty())
            arguments = {"abc", "17", std::to_string(m_host.Port()), GamePath()};
        std::map<std::string, std::optional<std::string>> settings = {
            {"SPROUT_UPDATE_SERVICE", m_service.Address()},
            {"SPROUT_PUBLISHER_KEY", m_folder / "publisher.pem"}};
        for (const auto& [name, value] : environment)
            settings[name] = value;
        const std::string number = std::to_string(++m_runs);
        m_options = ChildOptions();
        m_options.arguments = arguments;
        m_options.environment = settings;
        m_options.folder = RunFolder();
        if (!toPipe)
            m_options.outputFile = m_folder / ("stdout-" + number + ".txt");
        m_options.errorFile = m_folder / ("stderr-" + number + ".txt");
        run->logStart = ReadText(InRun("updater.log")).size();
        if (!program->Start(ZJ_SPROUT_UPDATER, m_options)) {
            ADD_FAILURE() << "cannot start " << ZJ_SPROUT_UPDATER;
            return false;
        }
        return true;
    }

    // Waits for the program that StartUpdater started and collects what it left.
    void FinishUpdater(CChildProgram* program, UpdaterRun* run) const
    {
        run->status = program->Wait();
        run->output = m_options.outputFile.empty() ? std::string() : ReadText(m_options.outputFile);
        run->errors = ReadText(m_options.errorFile);
    }

    UpdaterRun RunUpdater(std::vector<std::string> arguments = {},
                          std::map<std::string, std::optional<std::string>> environment = {})
    {
        CChildProgram program;
        UpdaterRun run;
        if (StartUpdater(&program, &run, std::move(arguments), std::move(environment)))
            FinishUpdater(&program, &run);
        return run;
    }

    // The console lines with the time of day as "hh:mm:ss", time stamps as "ts=N" and
    // the service's port as "PORT".
    std::vector<std::string> Lines(const std::string& text, const std::string& separator = "\n") const
    {
        static const std::regex time("^( [A-Z]+) [0-2][0-9]:[0-5][0-9]:[0-6][0-9] ");
        static const std::regex stamp("ts=[0-9]+");
        const std::string port = ":" + std::to_string(m_service.Port()) + "/";
        std::vector<std::string> lines;
        for (size_t begin = 0; begin < text.size();) {
            size_t end = text.find(separator, begin);
            if (end == std::string::npos)
                end = text.size();
            std::string line = std::regex_replace(text.substr(begin, end - begin), time, "$1 hh:mm:ss ");
            line = std::regex_replace(line, stamp, "ts=N");
            for (size_t at; (at = line.find(port)) != std::string::npos;)
                line.replace(at, port.size(), ":PORT/");
            lines.push_back(line);
            begin = end + separator.size();
        }
        return lines;
    }

    // The lines of "updater.log": each record is followed by an empty line, and every
    // line feed is written as CR LF.
    std::vector<std::string> LogFileLines(size_t start = 0) const
    {
        std::vector<std::string> lines;
        for (std::string record : Lines(ReadText(InRun("updater.log")).substr(start), "\r\n\r\n")) {
            for (size_t at; (at = record.find("\r\n")) != std::string::npos;) {
                lines.push_back(record.substr(0, at));
                record.erase(0, at + 2);
            }
            lines.push_back(record);
        }
        return lines;
    }

    // The console and the log file show the same lines; these.
    std::vector<std::string> RunLines(const UpdaterRun& run) const
    {
        const std::vector<std::string> console = Lines(run.output);
        EXPECT_EQ(console, LogFileLines(run.logStart));
        return console;
    }

    static bool HasLine(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    static bool HasLineContaining(const std::vector<std::string>& lines, const std::string& text)
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    // The host's messages with each run of progress messages as one "progress". Checks
    // the numbers: the total is the size of the package being downloaded (packages in
    // the given order, the next after each "DownloadFinish"), and the received count
    // never falls and never passes it.
    std::vector<std::string> HostSummary(const std::vector<size_t>& packageSizes = {}) const
    {
        std::vector<std::string> summary;
        size_t package = 0;
        double received = 0;
        for (const std::string& text : m_host.Texts()) {
            if (text.rfind("progress ", 0) != 0) {
                summary.push_back(text);
                if (text == "DownloadFinish") {
                    ++package;
                    received = 0;
                }
                continue;
            }
            std::istringstream numbers(text.substr(9));
            double now = -1;
            double total = -1;
            numbers >> now >> total;
            EXPECT_GE(now, received) << text;
            EXPECT_LE(now, total) << text;
            if (package < packageSizes.size()) {
                EXPECT_EQ(total, static_cast<double>(packageSizes[package])) << text;
            }
            received = now;
            if (summary.empty() || summary.back() != "progress")
                summary.push_back("progress");
        }
        return summary;
    }

    std::vector<std::string> QueriedVersions() const
    {
        static const std::regex query("GET /abc/17/next_update/\\?version=([^&]*)&ts=[0-9]+");
        std::vector<std::string> versions;
        for (const std::string& request : m_service.Requests()) {
            std::smatch match;
            if (std::regex_match(request, match, query))
                versions.push_back(match[1]);
        }
        return versions;
    }

    size_t CountRequests(const std::string& request) const
    {
        const std::vector<std::string> requests = m_service.Requests();
        return static_cast<size_t>(std::count(requests.begin(), requests.end(), request));
    }

    // --- the configuration

    static std::string ConfigText(const std::vector<std::pair<std::string, std::string>>& values)
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<root>\r\n";
        for (const auto& [key, value] : values)
            text += "\t<" + key + ">\r\n\t\t" + value + "\r\n\t</" + key + ">\r\n";
        return text + "</root>\r\n";
    }

    void WriteConfig(const std::vector<std::pair<std::string, std::string>>& values) const
    {
        WriteText(InRun("up_abc.bin"), ConfigText(values));
    }

    std::string Config() const { return ReadText(InRun("up_abc.bin")); }

    // Every file below a folder of the run, as relative paths.
    std::vector<std::string> FilesBelow(const std::string& folder) const
    {
        std::vector<std::string> files;
        CollectFiles(InRun(folder), "", &files);
        return files;
    }

    // --- the leftovers

    static std::string Sha256(const std::string& bytes)
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
        static const char kDigits[] = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < length; ++i)
            text += std::string{kDigits[digest[i] >> 4], kDigits[digest[i] & 0xF]};
        return text;
    }

    // Records the files of "updater/abc17" (paths relative to it, "\" between the parts)
    // with the bytes given, as a run records the files of a checked package.
    void WriteLeftoverRecord(const std::vector<std::pair<std::string, std::string>>& files) const
    {
        Json::Value record;
        record["files"] = Json::Value(Json::arrayValue);
        for (const auto& [path, bytes] : files) {
            Json::Value entry;
            entry["path"] = path;
            entry["size"] = Json::UInt64(bytes.size());
            entry["sha256"] = Sha256(bytes);
            record["files"].append(entry);
        }
        WriteText(InRun("updater/abc17.files"), Json::writeString(Json::StreamWriterBuilder(), record));
    }

    // --- the game

    std::string GamePath() const { return InRun(m_gameName); }

    static std::string GameBytes() { return ReadText(ZJ_GAME_FIXTURE); }

    // Puts a copy of the fixture game at the game's path.
    void InstallGame(const std::string& path = std::string()) const
    {
        const std::string target = path.empty() ? GamePath() : path;
        WriteText(target, GameBytes());
        ASSERT_EQ(::chmod(target.c_str(), 0755), 0);
    }

    // Starts the installed game, staying for a bounded time; it has recorded its start
    // once this returns.
    CChildProgram& StartGame()
    {
        m_games.push_back(std::make_unique<CChildProgram>());
        ChildOptions options;
        options.arguments = {"stay", "60"};
        options.folder = RunFolder();
        EXPECT_TRUE(m_games.back()->Start(GamePath(), options));
        EXPECT_EQ(m_games.back()->ReadLine(), "ready");
        return *m_games.back();
    }

    // The inodes of the game's program files, one per recorded start.
    std::vector<std::string> GameStarts() const
    {
        std::vector<std::string> inodes;
        for (const std::string& line : ReadLines(GamePath() + ".starts")) {
            std::istringstream words(line);
            std::string start;
            std::string inode;
            words >> start >> inode;
            inodes.push_back(inode);
        }
        return inodes;
    }

    static std::string InodeOf(const std::string& path)
    {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? std::to_string(info.st_ino) : std::string("none");
    }

    // Waits for something a detached program does (the game or an installer that the
    // updater started), for at most ten seconds.
    static bool WaitFor(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    static std::string UniqueGameName()
    {
        static std::atomic<int> counter{0};
        return "zjgame" + std::to_string(::getpid()) + "x" + std::to_string(counter++);
    }

    CTestFolder m_folder;
    CSigningKey m_publisher;
    Json::Value m_script{Json::objectValue};
    CUpdateServiceProcess m_service;
    CUpdaterHostProcess m_host;
    const std::string m_gameName = UniqueGameName();
    std::vector<std::unique_ptr<CChildProgram>> m_games;
    int m_runs = 0;
    ChildOptions m_options; // of the last program StartUpdater started

private:
    static void CollectFiles(const std::string& folder, const std::string& prefix, std::vector<std::string>* files)
    {
        std::vector<platform::os::DirEntry> entries;
        if (!platform::os::ListFolder(folder, "*", &entries))
            return;
        for (const platform::os::DirEntry& entry : entries) {
            if (entry.isFolder)
                CollectFiles(folder + "/" + entry.name, prefix + entry.name + "/", files);
            else
                files->push_back(prefix + entry.name);
        }
    }
};

} // namespace updater::test
