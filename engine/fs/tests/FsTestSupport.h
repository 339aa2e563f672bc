#pragma once

#include "engine/fs/Path.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Shared helpers of the file-system tests. Every test process gets one private root
// folder (TMPDIR, HOME and XDG_DATA_HOME point into it) and one log file there.
namespace zj::fs::test {

// The process's private root, without a trailing "/".
const std::string& TestRoot();

// A fresh folder under the test root.
std::string MakeTempFolder();

CPath Wide(const std::string& utf8);

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
void MakeFolder(const std::string& path, unsigned mode = 0700);
void MakeLink(const std::string& target, const std::string& link);
bool PathExists(const std::string& path); // the entry itself, a link not followed
unsigned ModeOf(const std::string& path);
void RemoveTree(const std::string& path);

// Sets (or, with null, removes) an environment variable for one scope.
class CEnvironmentOverride {
public:
    CEnvironmentOverride(const char* name, const char* value);
    ~CEnvironmentOverride();
    CEnvironmentOverride(const CEnvironmentOverride&) = delete;
    CEnvironmentOverride& operator=(const CEnvironmentOverride&) = delete;

private:
    std::string m_name;
    bool m_wasSet;
    std::string m_old;
};

// What the engine log received after construction.
class CLogWatch {
public:
    CLogWatch();
    std::string Text() const;
    // How often text occurs in Text().
    int Count(const std::string& text) const;

private:
    uint64_t m_start;
};

// A test with a fresh folder of its own and a fresh file manager afterwards.
class CFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string PathOf(const std::string& name) const { return m_folder + "/" + name; }
    CPath WidePath(const std::string& name) const { return Wide(PathOf(name)); }

    std::string m_folder;
};

// A line of the log: channel, level and text as the log prints them.
std::string LogLine(const std::string& channel, int level, const std::string& text);

} // namespace zj::fs::test
