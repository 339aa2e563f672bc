#pragma once

// What the content checks share: a private copy of the built program folder as the
// working folder, with the user's, shared and temporary data folders inside it, the
// interface language English unless a test says otherwise, and the log opened in the
// user data folder from the start.
#include "platform/os/tests/TestFolder.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifndef MEADOW_PROGRAM_FOLDER
#error "the build names the program folder"
#endif

namespace content::test {

// The private program folder, the working folder of every test.
std::filesystem::path ProgramFolder();
// The build's staging tree of the content: the authored files and the generated ones.
std::filesystem::path StagingFolder();
std::string ReadFile(const std::filesystem::path& path);

// The log's lines written since it was made.
class CLogTail {
public:
    CLogTail();
    std::string Text() const;
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    static std::string ReadAll();
    size_t m_start;
};

// The interface language for one scope, through LANG (the other locale variables are
// clear for the whole binary).
class CScopedLanguage {
public:
    explicit CScopedLanguage(const char* lang);

private:
    platform::os::test::CScopedEnvironment m_saved{{"LANG"}};
};

// The texts of one strings file of the staging tree, by id.
std::map<int32_t, std::string> ReadStringTable(const std::string& language);

} // namespace content::test
