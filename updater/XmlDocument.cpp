/*
 * Moves one XML document between a file or string and its in-memory form, a header plus an element
 * tree. The Load overloads clear the old state, note a path if there is one, and bring readable
 * input to LoadBytes, which leaves the parsing to ReadXmlText. The Save overloads settle the path
 * and end in SaveTo. The remembered path links both sides: without it, the pathless Save and save
 * on clear write nothing.
 */
#include "updater/XmlDocument.h"

#include "updater/TextConversion.h"
#include "updater/WholeFile.h"
#include "updater/XmlReader.h"
#include "updater/XmlWriter.h"


namespace updater {

const char kXmlStandardDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

namespace {

// Larger files are taken as unreadable: the updater's files are a few lines long.
constexpr int64_t kMaxFileSize = 64 * 1024 * 1024;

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
    // This has to come first, because saving needs the header, tree and path that the next lines
    // drop. Load and the destructor pass through here too.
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
    // The path noted by Load stays, so a later Save can create a missing file.
    if (utf8Path.empty() || !ReadWholeFile(utf8Path, kMaxFileSize, &bytes)) {
        MakeDefault();
        return;
    }
    LoadBytes(std::move(bytes), true);
}

void XmlDocument::LoadBytes(std::string bytes, bool fromFile)
{
    // Conversion must precede parsing, which stops at the first zero byte: "<" is 3C 00 in
    // UTF-16LE, so only FF FE 3C would be left.
    if (fromFile && bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        bytes = Utf16LeToUtf8(bytes); // the byte-order mark becomes EF BB BF
    const XmlReadResult result = ReadXmlText(bytes, &m_header, &m_root);
    m_status = result.status;
    // A file holding just "<a/>" has no declaration, so its path is dropped and Save() returns 0
    // instead of replacing it.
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
    std::string text;
    if (!WriteXmlText(m_header, m_root.get(), &text) || !WriteFileReplacing(utf8Path, text))
        return 0;
    // Set only after the write has succeeded, so a failed save leaves the header as it was.
    m_header.SetDeclaration(kXmlStandardDeclaration);
    return 1;
}

} // namespace updater
