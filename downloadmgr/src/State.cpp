#include "downloadmgr/src/State.h"

#include "downloadmgr/src/StateSupport.h"
#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/filesystem/FileManager.h"

#include <memory>
#include <vector>

namespace downloadmgr {
namespace {

using gemk::filesystem::FileManagerGeneric;
using gemk::log::Level;
using detail::GetFileManager;

pugi::xml_parse_result Parse(pugi::xml_document& document, const std::vector<uint8_t>& bytes)
{
    return document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
}

// Hands every chunk of the XML writer to the open file.
class CFileWriter : public pugi::xml_writer {
public:
    explicit CFileWriter(gemk::filesystem::File& file) : m_File(file) {}
    void write(const void* data, size_t size) override
    {
        if (m_File.Write(data, size) != static_cast<int64_t>(size))
            m_Failed = true;
        m_Written += size;
    }
    // Whether every byte reached the file, flushed.
    bool Complete()
    {
        m_File.Flush();
        return !m_Failed && m_File.GetSize() == m_Written;
    }

private:
    gemk::filesystem::File& m_File;
    bool m_Failed = false;
    uint64_t m_Written = 0;
};

} // namespace

void State::SetPath(const gemk::filesystem::Path& path)
{
    m_Path = path;
    m_TempPath = path + ".tmp";
}

void State::Load(pugi::xml_document& document) const
{
    const std::shared_ptr<FileManagerGeneric> files = GetFileManager();
    if (!files || (!files->Exists(m_Path) && !files->Exists(m_TempPath)))
        return;
    const std::vector<uint8_t> bytes = files->ReadFile(m_Path);
    if (!bytes.empty() && Parse(document, bytes))
        return;
    GEMK_LOG(Level::Error).Message("Can't parse config.xml for download manager. Trying to parse config.xml.tmp");
    const pugi::xml_parse_result result = Parse(document, files->ReadFile(m_TempPath));
    GEMK_LOG(result ? 0u : static_cast<uint32_t>(Level::Error)).Message("config.xml.tmp parse result")
        << result.description();
}

void State::Save(const pugi::xml_document& document) const
{
    const std::shared_ptr<FileManagerGeneric> files = GetFileManager();
    if (!files)
        return;
    {
        const std::shared_ptr<gemk::filesystem::File> file =
            files->Open(m_TempPath, gemk::filesystem::WRITE | gemk::filesystem::CREATE);
        if (!file)
            return;
        CFileWriter writer(*file);
        document.save(writer, "\t", pugi::format_default, pugi::encoding_auto);
        // A companion cut short (a full disk) must not replace the last good state file.
        if (!writer.Complete()) {
            GEMK_LOG(Level::Error).Message("Can't write config.xml.tmp for download manager");
            return;
        }
    }
    if (files->Exists(m_Path))
        files->DeleteFile(m_Path);
    files->CopyFile(m_TempPath, m_Path);
}

} // namespace downloadmgr
