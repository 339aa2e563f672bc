#pragma once

#include "engine/fs/Path.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Shared helpers of the file-system tests. Every test process gets one private root
// folder below the build folder (TMPDIR, HOME and XDG_DATA_HOME point into it) and one
// log file there.
namespace zj::fs::test {

using platform::os::test::CScopedCurrentFolder;
using platform::os::test::CScopedEnvironment;
using platform::os::test::CTestFolder;
using platform::os::test::ModeOf;
using platform::os::test::ReadText;
using platform::os::test::WriteText;

CPath Wide(const std::string& utf8);

void MakeFolder(const std::string& path, unsigned mode = 0700);
void MakeLink(const std::string& target, const std::string& link);
bool PathExists(const std::string& path); // the entry itself, a link not followed

// A test with a folder of its own, the current folder put back and a fresh file manager afterwards.
class CFolderTest : public ::testing::Test {
protected:
    void TearDown() override;

    std::string PathOf(const std::string& name) const { return m_folder + "/" + name; }
    CPath WidePath(const std::string& name) const { return Wide(PathOf(name)); }

    CScopedCurrentFolder m_currentFolder;
    CTestFolder m_testFolder;
    const std::string m_folder = m_testFolder.Path();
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

// A line of the log: channel, level and text as the log prints them.
std::string LogLine(const std::string& channel, int level, const std::string& text);

} // namespace zj::fs::test
