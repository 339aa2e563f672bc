#pragma once

// Fixture of the tests that load authored content: the content folder of the test, made
// the working folder that relative paths resolve against (and put back afterwards), with
// the writers of its files.
#include "engine/core/AppSettings.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"
#include "engine/graphics/tests/FactoryTestSupport.h"
#include "engine/res/ProjectProfiles.h"
#include "engine/res/ResourceManager.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace zj::graphics::test {

inline constexpr const char* kCollection = "assets/main.col/";

// Writes text to content / relative, making the folders on the way. The writers below
// also serve content that an application of a test reads from its own folder.
inline void WriteContentFile(const std::string& content, const std::string& relative, const std::string& text)
{
    const std::filesystem::path path = content + "/" + relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The description of asset id with root element root and the profile "xj", in the collection.
inline void WriteAssetFile(const std::string& content, const std::string& root, const std::string& id,
                           const std::string& profile)
{
    WriteContentFile(content, std::string(kCollection) + id + ".xml",
        XmlDocument("<" + root + " id=\"" + id + "\"><profile id=\"xj\" " + profile + "</profile></" + root + ">"));
}

// The resource manager exists before the factories register with it, and goes after them.
struct CResourceManagerFirst {
    CResourceManagerFirst() { zj::res::CreateResourceManager(); }
    ~CResourceManagerFirst() { zj::res::DestroyResourceManager(); }
};

class CContentTest : private CResourceManagerFirst, public CFactoryTest {
protected:
    CContentTest() : m_content(m_folder / "content")
    {
        std::filesystem::create_directories(m_content);
        UseFolder(m_content);
    }
    ~CContentTest() override
    {
        zj::fs::DestroyDefaultFileAccessList();
        zj::res::DestroyProjectProfiles();
        zj::core::DestroyAppSettings();
    }

    // The folder becomes the working folder and the only place relative paths resolve.
    void UseFolder(const std::string& folder)
    {
        EXPECT_TRUE(zj::fs::GetFileManager().SetCurrentFolder(zj::fs::CPath(zj::core::Utf8ToWide(folder))));
        zj::fs::CFileAccessList list;
        list.Add(std::make_shared<zj::fs::CFapWorkingDir>());
        zj::fs::GetDefaultFileAccessList() = list;
        zj::res::DestroyProjectProfiles();
        zj::core::DestroyAppSettings();
    }

    void Write(const std::string& relative, const std::string& text) const { WriteContentFile(m_content, relative, text); }

    void WriteBytes(const std::string& relative, const Bytes& bytes) const
    {
        Write(relative, std::string(bytes.begin(), bytes.end()));
    }

    // The description of asset id with root element root and the profile "xj".
    void WriteAsset(const std::string& root, const std::string& id, const std::string& profile) const
    {
        WriteAssetFile(m_content, root, id, profile);
    }

private:
    platform::os::test::CScopedCurrentFolder m_currentFolder; // put back before the folder goes

protected:
    std::string m_content;
};

} // namespace zj::graphics::test
