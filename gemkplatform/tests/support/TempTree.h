#pragma once

#include "platform/os/Folders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace gemk::testing {

// Where the test programs keep their folders: below the build folder that CTest names,
// else below the folder the program was started in. Always absolute.
inline std::string TestRoot()
{
    const char* binary = std::getenv("ZJ_TEST_BINARY_DIR");
    std::string base;
    if (binary != nullptr && binary[0] == '/') {
        base = binary;
    } else {
        char* current = ::getcwd(nullptr, 0);
        base = current != nullptr ? current : "/nonexistent";
        std::free(current);
    }
    ::mkdir((base + "/test-tmp").c_str(), 0700);
    ::mkdir((base + "/test-tmp/gemkplatform").c_str(), 0700);
    return base + "/test-tmp/gemkplatform";
}

// A fresh folder below parent from a mkdtemp pattern; empty when none can be made.
inline std::string MakePrivateFolder(const std::string& parent, const std::string& pattern)
{
    std::string name = parent;
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    name += "/" + pattern;
    return ::mkdtemp(name.data()) != nullptr ? name : std::string();
}

// Removes a tree without following its links.
inline void RemoveTree(const std::string& path)
{
    if (path.empty())
        return;
    const auto remove = [](const char* entry, const struct stat*, int, FTW*) { return std::remove(entry); };
    ::nftw(path.c_str(), remove, 16, FTW_DEPTH | FTW_PHYS);
}

// A private tree for one test below the per-user temporary folder, removed afterwards.
// Names are relative to the tree and use "/".
class CTempTree {
public:
    CTempTree() : m_root(MakePrivateFolder(platform::os::GetUserTempFolder(), "tree-XXXXXX"))
    {
        if (m_root.empty())
            ADD_FAILURE() << "cannot make a tree below " << platform::os::GetUserTempFolder();
    }
    ~CTempTree() { RemoveTree(m_root); }
    CTempTree(const CTempTree&) = delete;
    CTempTree& operator=(const CTempTree&) = delete;

    const std::string& Root() const { return m_root; }
    std::string operator/(const std::string& name) const { return m_root + "/" + name; }

    void File(const std::string& name, const std::string& text = std::string()) const
    {
        std::ofstream(*this / name, std::ios::binary) << text;
    }
    void Folder(const std::string& name) const { ::mkdir((*this / name).c_str(), 0700); }
    // A symbolic link at name to target (absolute, or relative to the link's folder).
    void Link(const std::string& target, const std::string& name) const
    {
        if (::symlink(target.c_str(), (*this / name).c_str()) != 0)
            ADD_FAILURE() << "cannot make the link " << name;
    }

    std::string Read(const std::string& name) const
    {
        std::ifstream in(*this / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // True when something (a link included) is at name.
    bool Has(const std::string& name) const
    {
        struct stat info {};
        return ::lstat((*this / name).c_str(), &info) == 0;
    }
    bool IsFolder(const std::string& name) const
    {
        struct stat info {};
        return ::lstat((*this / name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

private:
    std::string m_root;
};

} // namespace gemk::testing
