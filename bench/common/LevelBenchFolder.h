#pragma once

// A private folder for the level benchmarks' files, made the current folder and the one
// source of the default file access list while it lives, and removed at the end.
#include "engine/core/TextConversion.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace zj::bench {

class CLevelBenchFolder {
public:
    // stem names the folder below the temporary folder.
    explicit CLevelBenchFolder(const std::string& stem)
    {
        std::string folder = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
        if (::mkdtemp(folder.data()) == nullptr)
            std::abort();
        m_folder = folder;
        zj::fs::GetFileManager().SetCurrentFolder(zj::fs::CPath(zj::core::Utf8ToWide(m_folder)));
        zj::fs::CFileAccessList list;
        list.Add(std::make_shared<zj::fs::CFapWorkingDir>());
        zj::fs::GetDefaultFileAccessList() = list;
    }
    ~CLevelBenchFolder() { std::filesystem::remove_all(m_folder); }
    CLevelBenchFolder(const CLevelBenchFolder&) = delete;
    CLevelBenchFolder& operator=(const CLevelBenchFolder&) = delete;

    // Writes text to the relative path, making its folders.
    void Write(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path path = std::filesystem::path(m_folder) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

private:
    std::string m_folder;
};

} // namespace zj::bench
