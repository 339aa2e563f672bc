/*
 * Implements the settings tree: nodes with interned names, shared children and an attribute table
 * kept sorted for binary search. Adding an attribute interns its key and pools its value, so an
 * entry is a bare key pointer plus a counted reference; searches compare keys by content, so the
 * caller's key need not be interned. The internal searches return null on a miss, which methods
 * such as GetChild and GetAttribute turn into a shared empty object. Children are owned through
 * shared pointers, while the link to the parent is a plain pointer that the parent resets when it
 * lets them go.
 */
#include "engine/core/SettingsGroup.h"

#include "engine/core/InternKeyString.h"
#include "engine/core/TextConversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zj::core {
namespace {

constexpr int kNarrow = CKeyString::kNarrow;

// Capacity of the identifier key strings that carry keys given as plain text.
using CIdentifierKey = CKeyStringStorage<88>;

const CKeyStringStorage<2> kEmptyKey("");

// Takes the entry first and the key second, the argument order std::lower_bound calls with.
bool KeyLess(const CSettingsAttribute& entry, const CKeyString& key)
{
    return entry.key->Compare(kNarrow, key) < 0;
}

// Takes the key first, as std::upper_bound calls it. It turns true at the first entry greater than
// key, so the search ends behind all equal keys.
bool KeyGreater(const CKeyString& key, const CSettingsAttribute& entry)
{
    return key.Compare(kNarrow, *entry.key) < 0;
}

// The interned copy of the empty text; the static empty key should the arena fail.
const CKeyString* InternedEmptyName()
{
    const CKeyString* name = InternKeyString(kEmptyKey);
    return name != nullptr ? name : &kEmptyKey;
}

// One number of "%f" at text: leading spaces and a "+" skipped; false when none can be read.
bool ReadFloat(const char*& text, const char* end, float& value)
{
    // std::from_chars accepts a leading minus but neither white space nor a plus, so both are
    // stepped over here.
    while (text < end && (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r'))
        ++text;
    if (text < end && *text == '+')
        ++text;
    const auto result = std::from_chars(text, end, value);
    if (result.ec != std::errc())
        return false;
    // Moves the caller's position behind the number: from "12 34" the first call reads 12 and
    // stops at the space, and the next call reads 34.
    text = result.ptr;
    return true;
}

} // namespace

CSettingsGroup::CSettingsGroup() : m_name(InternedEmptyName()) {}

CSettingsGroup::CSettingsGroup(const CKeyString& name) : m_name(InternKeyString(name))
{
    // GetName and the searches dereference m_name without a test, so it must never stay null.
    if (m_name == nullptr)
        m_name = InternedEmptyName();
}

CSettingsGroup::CSettingsGroup(SharedEmptyTag) : m_name(InternedEmptyName()), m_sharedEmpty(true) {}

CSettingsGroup::~CSettingsGroup()
{
    ReleaseChildren();
}

CSettingsGroup& CSettingsGroup::GetEmptyGroup()
{
    // Never destroyed: lookups may answer it during static destruction.
    static CSettingsGroup* const empty = new CSettingsGroup(SharedEmptyTag{});
    return *empty;
}

const std::string& CSettingsGroup::GetEmptyString()
{
    static const std::string* const empty = new std::string;
    return *empty;
}

const CKeyString& CSettingsGroup::GetEmptyKey()
{
    return kEmptyKey;
}

void CSettingsGroup::AddChild(const std::shared_ptr<CSettingsGroup>& child, const CKeyString& registrationName)
{
    // A node added to itself would hold a shared pointer to itself and never be freed, and
    // recursive searches through it would not end.
    if (IsSharedEmpty() || child == nullptr || child.get() == this)
        return;
    if (registrationName.GetLength() != 0) {
        const CKeyString* name = InternKeyString(registrationName);
        // Leaves before anything is linked, so a child whose name cannot be interned is not added
        // at all, not even as an unnamed one.
        if (name == nullptr)
            return;
        m_namedObjects.push_back(CNamedObject{name, child});
    }
    // Both links describe the latest AddChild call. A node held by two parents therefore reports
    // the later one, and GetNextSibling walks that parent's list. The index is taken before the
    // push, when the size is still the place the child will get.
    child->m_parent = this;
    child->m_indexInParent = m_children.size();
    m_children.push_back(child);
}

bool CSettingsGroup::AddAttribute(const CKeyString& key, std::string_view value)
{
    if (IsSharedEmpty())
        return false;
    const CKeyString* interned = InternKeyString(key);
    if (interned == nullptr)
        return false;
    // After the equal keys already there, which is where a stable sort would put it.
    const auto at = std::upper_bound(m_attributes.begin(), m_attributes.end(), *interned, KeyGreater);
    m_attributes.insert(at, CSettingsAttribute{interned,
                                               CSettingsStringRef(CSettingsRefCountedConstString::Intern(value))});
    return true;
}

bool CSettingsGroup::AddAttributeText(const char* key, const char* value)
{
    CIdentifierKey identifier;
    identifier.Assign(kNarrow, key);
    return AddAttribute(identifier, value);
}

void CSettingsGroup::AddAttributes(const CSettingsAttribute* first, const CSettingsAttribute* last)
{
    if (IsSharedEmpty() || first == nullptr)
        return;
    // Appends the whole range and sorts once instead of searching a place for each entry. The
    // stable sort keeps older entries ahead of new ones with an equal key, the same order
    // AddAttribute produces. The range must not lie in this node's own table, because the insert
    // may move that table while reading from it.
    m_attributes.insert(m_attributes.end(), first, last);
    std::stable_sort(m_attributes.begin(), m_attributes.end(),
                     [](const CSettingsAttribute& a, const CSettingsAttribute& b) { return KeyLess(a, *b.key); });
}

bool CSettingsGroup::SetAttribute(const CKeyString& key, std::string_view value)
{
    if (IsSharedEmpty())
        return false;
    const auto at = LowerBound(key);
    // The lower bound is the first entry not less than key, which need not be key itself: if the
    // table holds a and c and b sorts between them, a search for b stops at c. Hence the test for
    // equality after the test for the end.
    if (at == m_attributes.end() || !at->key->Equals(kNarrow, key))
        return AddAttribute(key, value);
    // The new value is referenced before the old one is let go (see CSettingsStringRef).
    at->value = CSettingsStringRef(CSettingsRefCountedConstString::Intern(value));
    return true;
}

void CSettingsGroup::RemoveAttribute(const CKeyString& key)
{
    if (IsSharedEmpty())
        return;
    const auto first = LowerBound(key);
    auto last = first;
    // Equal keys stand next to each other in the sorted table, so one range covers them all; when
    // the key is missing the range is empty and the erase does nothing.
    while (last != m_attributes.end() && last->key->Equals(kNarrow, key))
        ++last;
    m_attributes.erase(first, last);
}

std::vector<CSettingsAttribute>::iterator CSettingsGroup::LowerBound(const CKeyString& key)
{
    return std::lower_bound(m_attributes.begin(), m_attributes.end(), key, KeyLess);
}

const CSettingsAttribute* CSettingsGroup::FindAttribute(const CKeyString& key) const
{
    const auto at = std::lower_bound(m_attributes.begin(), m_attributes.end(), key, KeyLess);
    if (at == m_attributes.end() || !at->key->Equals(kNarrow, key))
        return nullptr;
    // Points into the vector, so it is good only until the attribute table next changes.
    return &*at;
}

const std::string& CSettingsGroup::GetAttribute(const CKeyString& key) const
{
    const CSettingsAttribute* entry = FindAttribute(key);
    // The reference leads into the pooled string, which the entry keeps in use. Once the attribute
    // is replaced or removed, a collection may free that text, so a caller who keeps it longer
    // needs a copy.
    return entry != nullptr ? entry->value.Get()->GetText() : GetEmptyString();
}

std::u16string CSettingsGroup::GetAttributeWide(const CKeyString& key) const
{
    return AnsiToWide(GetAttribute(key));
}

bool CSettingsGroup::HasAttribute(const CKeyString& key) const
{
    return FindAttribute(key) != nullptr;
}

const CKeyString& CSettingsGroup::GetAttributeKey(size_t index) const
{
    return index < m_attributes.size() ? *m_attributes[index].key : GetEmptyKey();
}

size_t CSettingsGroup::GetChildCount(const CKeyString& name) const
{
    if (name.GetLength() == 0)
        return m_children.size();
    return static_cast<size_t>(std::count_if(m_children.begin(), m_children.end(), [&name](const auto& child) {
        return child->m_name->Equals(kNarrow, name);
    }));
}

// Serves the searches with and without an attribute: a null key switches the value test off. A
// subtree is finished before the next sibling is looked at, so if a node has the children A and X,
// and A holds another X, a recursive search for X returns the one inside A, while a direct search
// returns the sibling of A.
CSettingsGroup* CSettingsGroup::SearchChild(const CKeyString& name, const CKeyString* key, std::string_view value,
                                            bool recursive) const
{
    for (const auto& child : m_children) {
        if (child->m_name->Equals(kNarrow, name) && (key == nullptr || child->GetAttribute(*key) == value))
            return child.get();
        if (recursive && !child->m_children.empty()) {
            if (CSettingsGroup* found = child->SearchChild(name, key, value, true))
                return found;
        }
    }
    return nullptr;
}

CSettingsGroup* CSettingsGroup::FindChild(const CKeyString& name, bool recursive) const
{
    return SearchChild(name, nullptr, std::string_view(), recursive);
}

CSettingsGroup* CSettingsGroup::GetChild(const CKeyString& name, bool recursive) const
{
    CSettingsGroup* found = FindChild(name, recursive);
    // Because the fallback is a real node without children, calls can be chained: GetChild on it
    // finds nothing and returns it again.
    return found != nullptr ? found : &GetEmptyGroup();
}

CSettingsGroup* CSettingsGroup::FindChildByAttribute(const CKeyString& name, const CKeyString& key,
                                                     std::string_view value, bool recursive) const
{
    return SearchChild(name, &key, value, recursive);
}

CSettingsGroup* CSettingsGroup::GetChildByAttribute(const CKeyString& name, const CKeyString& key,
                                                    std::string_view value, bool recursive) const
{
    CSettingsGroup* found = FindChildByAttribute(name, key, value, recursive);
    return found != nullptr ? found : &GetEmptyGroup();
}

CSettingsGroup* CSettingsGroup::GetFirstChild() const
{
    return m_children.empty() ? nullptr : m_children.front().get();
}

CSettingsGroup* CSettingsGroup::GetFirstChildOrEmpty() const
{
    return m_children.empty() ? &GetEmptyGroup() : m_children.front().get();
}

CSettingsGroup* CSettingsGroup::GetNextSibling() const
{
    if (m_parent == nullptr || m_name->GetLength() == 0)
        return nullptr;
    const auto& siblings = m_parent->m_children;
    size_t at = m_indexInParent;
    if (at >= siblings.size() || siblings[at].get() != this) {
        // Added to the same parent twice: the first place counts.
        at = 0;
        while (at < siblings.size() && siblings[at].get() != this)
            ++at;
    }
    return at + 1 < siblings.size() ? siblings[at + 1].get() : nullptr;
}

// Descends through registered nodes only, so an object registered below an unregistered child is
// not found, even when recursive.
CSettingsGroup* CSettingsGroup::SearchNamedObject(const CKeyString& name, bool recursive) const
{
    for (const CNamedObject& entry : m_namedObjects) {
        if (entry.name->Equals(kNarrow, name))
            return entry.node.get();
        // A registered node is in m_children as well, so a node without children has no named
        // objects to search either.
        if (recursive && !entry.node->m_children.empty()) {
            if (CSettingsGroup* found = entry.node->SearchNamedObject(name, true))
                return found;
        }
    }
    return nullptr;
}

CSettingsGroup* CSettingsGroup::GetNamedObject(const CKeyString& name, bool recursive) const
{
    CSettingsGroup* found = SearchNamedObject(name, recursive);
    return found != nullptr ? found : &GetEmptyGroup();
}

// Compares node addresses, not names; for a child registered more than once the first registration
// is the answer.
const CKeyString& CSettingsGroup::RegistrationNameOf(const CSettingsGroup* child) const
{
    for (const CNamedObject& entry : m_namedObjects) {
        if (entry.node.get() == child)
            return *entry.name;
    }
    return GetEmptyKey();
}

void CSettingsGroup::CopyTo(CSettingsGroup& destination) const
{
    if (destination.IsSharedEmpty() || &destination == this)
        return;
    destination.m_name = m_name;
    // Counted first, so that copying into a node of this very tree ends.
    const size_t count = m_children.size();
    for (size_t i = 0; i < count; ++i) {
        const CSettingsGroup* child = m_children[i].get();
        auto copy = std::make_shared<CSettingsGroup>();
        // The copy is filled before it is attached, so copying into a node of this same tree never
        // walks into a copy that is still being made.
        child->CopyTo(*copy);
        destination.AddChild(copy, RegistrationNameOf(child));
    }
    // Each copied entry takes its own reference before the old table lets go of its own.
    std::vector<CSettingsAttribute> attributes(m_attributes);
    destination.m_attributes.swap(attributes);
}

void CSettingsGroup::ReleaseChildren()
{
    for (const auto& child : m_children) {
        // A child that has since been added to another parent keeps its link to that one.
        if (child->m_parent == this)
            child->m_parent = nullptr;
    }
    // A registered child is held by both lists, so both have to be emptied before it can be freed.
    m_namedObjects.clear();
    m_children.clear();
}

void CSettingsGroup::Clear()
{
    if (IsSharedEmpty())
        return;
    ReleaseChildren();
    m_attributes.clear();
    m_name = InternedEmptyName();
}

std::string CSettingsGroup::GetAttributeString(const CSettingsGroup& node, const CKeyString& key)
{
    return node.GetAttribute(key);
}

// Stricter than ParseVector, since the whole text has to be the number: "1.5" gives 1.5, but "
// 1.5" fails at the space and "1.5px" leaves characters over, so both give 0. The text "inf" does
// parse, and the finite test turns it into 0.
float CSettingsGroup::GetAttributeFloat(const CSettingsGroup& node, const CKeyString& key)
{
    const std::string& text = node.GetAttribute(key);
    const char* end = text.data() + text.size();
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        return 0.0f;
    return value;
}

void CSettingsGroup::ReadAttributeVector(const CSettingsGroup& node, const CKeyString& key, zj::misc::CVector2& out)
{
    const CSettingsAttribute* entry = node.FindAttribute(key);
    // Only a missing attribute keeps the caller's default in out. One that is present but
    // unreadable, such as "abc", overwrites it with (0, 0).
    if (entry == nullptr)
        return;
    const std::string& text = entry->value.Get()->GetText();
    out = ParseVector(text);
}

zj::misc::CVector2 CSettingsGroup::GetAttributeVector(const CKeyString& key) const
{
    const CSettingsAttribute* entry = FindAttribute(key);
    return entry != nullptr ? ParseVector(entry->value.Get()->GetText()) : zj::misc::CVector2{0, 0};
}

// Writes count values whatever the text holds, so the array needs room for them all. With count 3,
// "3 x 5" gives 3, 0, 0: the scan fails at the x and the 5 is not tried. A comma stops it as well,
// so "3,4" gives 3 and then zeros.
void ParseFloats(std::string_view text, float* values, size_t count)
{
    const char* at = text.data();
    const char* end = at + text.size();
    bool reading = true;
    for (size_t i = 0; i < count; ++i) {
        values[i] = 0.0f;
        // A scan stops at the first number it cannot read.
        reading = reading && ReadFloat(at, end, values[i]);
        if (!reading)
            values[i] = 0.0f;
    }
}

zj::misc::CVector2 ParseVector(std::string_view text)
{
    float values[2];
    ParseFloats(text, values, 2);
    return {values[0], values[1]};
}

} // namespace zj::core
