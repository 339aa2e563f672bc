#pragma once

#include "updater/XmlElement.h"

#include <memory>
#include <string>
#include <vector>

namespace updater {

// The declaration every saved file starts with.
extern const char kXmlStandardDeclaration[];

enum XmlSourceKind : int {
    kXmlSourceFile = 0,     // a narrow (UTF-8) path
    kXmlSourceText = 1,     // the source is the XML text itself
    kXmlSourceWideFile = 7, // a wide path
};

enum XmlSaveTarget : int {
    kXmlTargetUtf8File = 0,
};

enum XmlStatus : int {
    kXmlParsed = 0,
    kXmlDefaulted = 1, // no declaration, or no element, so a default was used
    kXmlMalformed = 2, // an element without end
};

// The declaration and the comments outside the document element.
class XmlHeader {
public:
    struct Comment {
        std::string text;
        int after = 0; // 0 before the document element, 1 after it
    };

    const std::string& Declaration() const { return m_declaration; }
    void SetDeclaration(const std::string& declaration) { m_declaration = declaration; }
    const std::vector<Comment>& Comments() const { return m_comments; }
    void AddComment(const std::string& text, int after) { m_comments.push_back({text, after}); }
    void Clear();

private:
    std::string m_declaration;
    std::vector<Comment> m_comments;
};

// A small XML document: the bytes read are kept as they are (UTF-16LE files with a
// byte-order mark become UTF-8) and saving writes them back, indented, under the
// standard declaration.
class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Kinds kXmlSourceFile and kXmlSourceText; any other kind gives the default
    // document. A missing or unreadable file gives the default document and keeps the
    // path. Always returns 1.
    int Load(const std::string& source, int kind = kXmlSourceFile);
    // Kind kXmlSourceWideFile.
    int Load(const std::u16string& path, int kind = kXmlSourceWideFile);

    // Saves to the remembered path. Only the raw UTF-8 file form exists (raw 1,
    // target 0). Returns 1 when written, otherwise 0 with the document unchanged.
    int Save(int raw = 1, int target = kXmlTargetUtf8File);
    int Save(const std::string& path, int raw = 1, int target = kXmlTargetUtf8File);
    int Save(const std::u16string& path, int raw = 1, int target = kXmlTargetUtf8File);

    // Saves first when save on clear is set, then frees the tree, header and path.
    void Clear();

    int Status() const { return m_status; }
    bool HasPath() const { return m_hasPath; }
    bool IsWidePath() const { return m_widePath; }
    const std::string& NarrowPath() const { return m_path; }
    const std::u16string& WidePath() const { return m_widePathText; }

    XmlHeader& Header() { return m_header; }
    const XmlHeader& Header() const { return m_header; }
    // Null when the text's document element had no end.
    XmlElement* DocumentElement() const { return m_root.get(); }
    void SetDocumentElement(std::unique_ptr<XmlElement> root) { m_root = std::move(root); }

    bool SaveOnClear() const { return m_saveOnClear; }
    void SetSaveOnClear(bool save) { m_saveOnClear = save; }

private:
    void MakeDefault();
    void LoadBytes(std::string bytes, bool fromFile);
    void LoadFile(const std::string& utf8Path);
    void DropPath();
    int SaveTo(const std::string& utf8Path, int raw, int target);

    int m_status = kXmlParsed;
    bool m_hasPath = false;
    bool m_widePath = false;
    std::string m_path;
    std::u16string m_widePathText;
    XmlHeader m_header;
    std::unique_ptr<XmlElement> m_root;
    bool m_saveOnClear = false;
};

} // namespace updater
