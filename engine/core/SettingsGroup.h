#pragma once

#include "engine/core/KeyString.h"
#include "engine/core/SettingsString.h"
#include "engine/core/Geometry.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zj::core {

// One attribute of a settings node: an interned key and a counted reference on its pooled value.
struct CSettingsAttribute {
    const CKeyString* key;
    CSettingsStringRef value;
};

// A node of the settings tree read from XML: an interned name, children in document
// order (held by shared pointers), children registered under a name ("named objects")
// and attributes kept sorted by key (CKeyString::Compare; equal keys stay in the order
// they were added). All keys and names are width-1 key strings.
//
// Lookups never answer null unless their name says Find: a missing node is the shared
// empty group, a missing value the shared empty string, a key out of range the shared
// empty key. The shared empty group drops every write, so nobody can fill it for everybody.
class CSettingsGroup {
public:
    CSettingsGroup();
    explicit CSettingsGroup(const CKeyString& name);
    ~CSettingsGroup();
    CSettingsGroup(const CSettingsGroup&) = delete;
    CSettingsGroup& operator=(const CSettingsGroup&) = delete;

    static CSettingsGroup& GetEmptyGroup();
    static const std::string& GetEmptyString();
    static const CKeyString& GetEmptyKey();

    const CKeyString& GetName() const { return *m_name; }
    CSettingsGroup* GetParent() const { return m_parent; }

    // Appends child and makes this node its parent; a non-empty name also registers it
    // as a named object.
    void AddChild(const std::shared_ptr<CSettingsGroup>& child, const CKeyString& registrationName);

    // Each adds beside an existing equal key. False when nothing was added (the shared
    // empty group, or a key that could not be interned).
    bool AddAttribute(const CKeyString& key, std::string_view value);
    bool AddAttributeText(const char* key, const char* value);
    void AddAttributes(const CSettingsAttribute* first, const CSettingsAttribute* last);
    // Replaces the value of the first entry of key, else adds the attribute.
    bool SetAttribute(const CKeyString& key, std::string_view value);
    // Removes every entry of key.
    void RemoveAttribute(const CKeyString& key);

    const std::string& GetAttribute(const CKeyString& key) const;
    // The value decoded from the ANSI code page (UTF-8).
    std::u16string GetAttributeWide(const CKeyString& key) const;
    bool HasAttribute(const CKeyString& key) const;
    size_t GetAttributeCount() const { return m_attributes.size(); }
    // The index-th key in key order.
    const CKeyString& GetAttributeKey(size_t index) const;

    // Direct children with that name; all children for the empty name.
    size_t GetChildCount(const CKeyString& name) const;
    // The first child with that name; when recursive the children are searched
    // depth-first, each child before its own subtree.
    CSettingsGroup* GetChild(const CKeyString& name, bool recursive) const;
    CSettingsGroup* FindChild(const CKeyString& name, bool recursive) const;
    // As GetChild, for a child whose attribute key equals value byte for byte (a missing
    // attribute reads as the empty text).
    CSettingsGroup* GetChildByAttribute(const CKeyString& name, const CKeyString& key, std::string_view value,
                                        bool recursive) const;
    CSettingsGroup* FindChildByAttribute(const CKeyString& name, const CKeyString& key, std::string_view value,
                                         bool recursive) const;
    CSettingsGroup* GetFirstChild() const;
    CSettingsGroup* GetFirstChildOrEmpty() const;
    // Null for the last child, for a node without parent and for a node with the empty name.
    CSettingsGroup* GetNextSibling() const;
    // The node registered under name; when recursive also inside the named objects' own
    // named objects, in registration order.
    CSettingsGroup* GetNamedObject(const CKeyString& name, bool recursive) const;

    // Makes destination an equal tree: this name, copies of the children registered
    // under the same names, and this attribute table, sharing the pooled values.
    void CopyTo(CSettingsGroup& destination) const;
    // Removes every child, named object and attribute and gives the node the empty name.
    void Clear();

    // Parses length bytes of XML into group: the document element becomes a child of
    // group. False for malformed text; the nodes made before the error stay.
    static bool LoadXmlFromMemory(CSettingsGroup& group, const void* bytes, size_t length);

    // A copy of the node's value of key; empty when missing.
    static std::string GetAttributeString(const CSettingsGroup& node, const CKeyString& key);
    // The value read as one float (locale-independent); 0 when it is missing, empty or
    // not one finite number as a whole.
    static float GetAttributeFloat(const CSettingsGroup& node, const CKeyString& key);
    // Reads "x y" (locale-independent; a missing or unreadable number gives 0) when the
    // node has the attribute; leaves out unchanged otherwise.
    static void ReadAttributeVector(const CSettingsGroup& node, const CKeyString& key, zj::misc::CVector2& out);
    // "x y" of the attribute as ParseVector reads it; (0, 0) when missing or empty.
    zj::misc::CVector2 GetAttributeVector(const CKeyString& key) const;

private:
    struct CNamedObject {
        const CKeyString* name;
        std::shared_ptr<CSettingsGroup> node;
    };

    // The shared empty group itself.
    struct SharedEmptyTag {};
    explicit CSettingsGroup(SharedEmptyTag);

    bool IsSharedEmpty() const { return m_sharedEmpty; }
    // The first entry of key, or null.
    const CSettingsAttribute* FindAttribute(const CKeyString& key) const;
    std::vector<CSettingsAttribute>::iterator LowerBound(const CKeyString& key);
    CSettingsGroup* SearchChild(const CKeyString& name, const CKeyString* key, std::string_view value,
                                bool recursive) const;
    CSettingsGroup* SearchNamedObject(const CKeyString& name, bool recursive) const;
    // The name child is registered under here; the empty key when it is no named object.
    const CKeyString& RegistrationNameOf(const CSettingsGroup* child) const;
    // Lets go of the children, so that one held elsewhere keeps no pointer to this node.
    void ReleaseChildren();

    const CKeyString* m_name;
    CSettingsGroup* m_parent = nullptr;
    size_t m_indexInParent = 0;
    std::vector<std::shared_ptr<CSettingsGroup>> m_children;
    std::vector<CNamedObject> m_namedObjects;
    std::vector<CSettingsAttribute> m_attributes;
    bool m_sharedEmpty = false;
};

// Up to count numbers read one after the other as "%f" reads them (locale-independent);
// the ones that cannot be read, and all after them, are 0.
void ParseFloats(std::string_view text, float* values, size_t count);
// "x y" of a text; a missing or unreadable number gives 0.
zj::misc::CVector2 ParseVector(std::string_view text);

} // namespace zj::core
