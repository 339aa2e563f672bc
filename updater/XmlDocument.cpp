#include "updater/XmlDocument.h"

#include "updater/TextConversion.h"
#include "updater/XmlReader.h"
#include "updater/XmlWriter.h"

#include "platform/os/File.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Process.h"

#include <algorithm>
#include <atomic>

namespace updater {

const char kXmlStandardDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

namespace {

// Larger files are taken as unreadable: the updater's files are a few lines long.
constexpr int64_t kMaxFileSize = 64 * 1024 * 1024;

bool ReadWholeFile(const std::string& path, std::string* bytes)
{
    platform::os::CFile file;
    if (!file.Open(path, platform::os::kOpenRead))
        return false;
    const int64_t size = file.GetSize();
    if (size < 0 || size > kMaxFileSize)
        return false;
    bytes->clear();
    char chunk[65536];
    for (;;) {
        const int64_t read = file.Read(chunk, sizeof(chunk));
        if (read < 0 || static_cast<int64_t>(bytes->size()) + read > kMaxFileSize)
            return false;
        if (read == 0)
            return true;
        bytes->append(chunk, static_cast<size_t>(read));
    }
}

// Writes a temporary file beside the target and renames it over the target, so that
// a crash never leaves a half-written file.
bool WriteFileReplacing(const std::string& path, const std::string& bytes)
{
    static std::atomic<unsigned> s_counter{0};
    const std::string temporary = path + ".tmp" + std::to_string(platform::os::GetCurrentProcessId()) + "_"
                                  + std::to_string(s_counter.fetch_add(1));
    platform::os::CFile file;
    using namespace platform::os;
    if (!file.Open(temporary, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, 0644))
        return false;
    bool written = true;
    for (size_t done = 0; written && done < bytes.size();) {
        const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, 1u << 30));
        written = file.Write(bytes.data() + done, piece) == piece;
        done += piece;
    }
    written = file.Close() && written;
    if (!written || !RenameFile(temporary, path)) {
        DeleteFile(temporary);
        return false;
    }
    return true;
}

} // namespace

void XmlHeader::Clear()
{
    m_declaration.clear();
    m_comments.clear();
}

XmlDocument::XmlDocument() = default;

XmlDocument::~XmlDocument()
{
    Clear();
}

void XmlDocument::Clear()
{
    if (m_saveOnClear && m_hasPath)
        Save();
    m_root.reset();
    m_header.Clear();
    DropPath();
    m_status = kXmlParsed;
}

void XmlDocument::DropPath()
{
    m_hasPath = false;
    m_widePath = false;
    m_path.clear();
    m_widePathText.clear();
}

// The declaration and an empty "root", as for a file that cannot be read.
void XmlDocument::MakeDefault()
{
    m_header.SetDeclaration(kXmlStandardDeclaration);
    m_root = std::make_unique<XmlElement>();
}

int XmlDocument::Load(const std::string& source, int kind)
{
    Clear();
    if (kind == kXmlSourceFile) {
        m_hasPath = true;
        m_path = source;
        LoadFile(source);
    } else if (kind == kXmlSourceText && !source.empty()) {
        LoadBytes(source, false);
    } else {
        MakeDefault();
        m_status = kXmlDefaulted;
    }
    return 1;
}

int XmlDocument::Load(const std::u16string& path, int kind)
{
    Clear();
    if (kind != kXmlSourceWideFile) {
        MakeDefault();
        m_status = kXmlDefaulted;
        return 1;
    }
    m_hasPath = true;
    m_widePath = true;
    m_widePathText = path;
    LoadFile(WideTextToAcp(path));
    return 1;
}

void XmlDocument::LoadFile(const std::string& utf8Path)
{
    std::string bytes;
    if (utf8Path.empty() || !ReadWholeFile(utf8Path, &bytes)) {
        MakeDefault();
        return;
    }
    LoadBytes(std::move(bytes), true);
}

void XmlDocument::LoadBytes(std::string bytes, bool fromFile)
{
    if (fromFile && bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        bytes = Utf16LeToUtf8(bytes); // the byte-order mark becomes EF BB BF
    const XmlReadResult result = ReadXmlText(bytes, &m_header, &m_root);
    m_status = result.status;
    if (result.usedDefault)
        DropPath();
}

int XmlDocument::Save(int raw, int target)
{
    if (!m_hasPath)
        return 0;
    return SaveTo(m_widePath ? WideTextToAcp(m_widePathText) : m_path, raw, target);
}

int XmlDocument::Save(const std::string& path, int raw, int target)
{
    return SaveTo(path, raw, target);
}

int XmlDocument::Save(const std::u16string& path, int raw, int target)
{
    return SaveTo(WideTextToAcp(path), raw, target);
}

int XmlDocument::SaveTo(const std::string& utf8Path, int raw, int target)
{
    if (utf8Path.empty() || raw != 1 || target != kXmlTargetUtf8File)
        return 0;
    if (!WriteFileReplacing(utf8Path, WriteXmlText(m_header, m_root.get())))
        return 0;
    m_header.SetDeclaration(kXmlStandardDeclaration);
    return 1;
}

} // namespace updater
