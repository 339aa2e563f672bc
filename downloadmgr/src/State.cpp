/*
 * Keeps one XML document on disk as two files with the same text. Save turns the document into
 * text in memory and writes it to the companion path and then to the main path. Load reads them
 * the other way round and turns to the companion only when the main file gives no usable document.
 * Both work on the paths stored by SetPath, so that call comes first.
 */
#include "downloadmgr/src/State.h"

#include "downloadmgr/src/StateSupport.h"
#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/filesystem/FileManager.h"

#include <memory>
#include <string>
#include <vector>

namespace downloadmgr {
namespace {

using gemk::filesystem::FileManagerGeneric;
using gemk::log::Level;
using detail::GetFileManager;
using detail::ReadBounded;

// That is 4194304 bytes, and the limit holds for either file; one of exactly this size is still
// read.
constexpr uint64_t kMaxStateBytes = 4 * 1024 * 1024;

pugi::xml_parse_result Parse(pugi::xml_document& document, const std::vector<uint8_t>& bytes)
{
    // load_buffer copies the bytes, so the document outlives the vector, which is a temporary in
    // the fallback of Load.
    return document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
}

// Collects the XML writer's text.
class CTextWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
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
    // With one of the two files present the load goes on, so a lone companion is enough to restore
    // the state.
    if (!files || (!files->Exists(m_Path) && !files->Exists(m_TempPath)))
        return;
    const std::vector<uint8_t> bytes = ReadBounded(*files, m_Path, kMaxStateBytes);
    if (!bytes.empty() && Parse(document, bytes))
        return;
    GEMK_LOG(Level::Error).Message("Can't parse config.xml for download manager. Trying to parse config.xml.tmp");
    // load_buffer resets the document first, so nothing of a failed first parse mixes with the
    // companion's nodes.
    const pugi::xml_parse_result result = Parse(document, ReadBounded(*files, m_TempPath, kMaxStateBytes));
    GEMK_LOG(result ? 0u : static_cast<uint32_t>(Level::Error)).Message("config.xml.tmp parse result")
        << result.description();
}

void State::Save(const pugi::xml_document& document) const
{
    const std::shared_ptr<FileManagerGeneric> files = GetFileManager();
    if (!files)
        return;
    CTextWriter writer;
    document.save(writer, "\t", pugi::format_default, pugi::encoding_auto);
    // The companion first: a save that fails there leaves the last good state file.
    if (!files->WriteFileDurably(m_TempPath, writer.text.data(), writer.text.size())) {
        GEMK_LOG(Level::Error).Message("Can't write config.xml.tmp for download manager");
        return;
    }
    if (!files->WriteFileDurably(m_Path, writer.text.data(), writer.text.size()))
        GEMK_LOG(Level::Error).Message("Can't write config.xml for download manager");
}

} // namespace downloadmgr
