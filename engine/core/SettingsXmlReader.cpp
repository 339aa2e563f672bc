// Builds a settings tree from XML: CSettingsGroup::LoadXmlFromMemory.
#include "engine/core/SettingsGroup.h"

#include "engine/core/InternKeyString.h"
#include "engine/core/XmlParser.h"

#include <memory>
#include <vector>

namespace zj::core {
namespace {

constexpr int kNarrow = CKeyString::kNarrow;

// Word 0 of an element's record: its node; word 1: set for a "named_object"; word 2:
// the interned name the named_object registers its elements under.
enum RecordWord { kWordNode = 0, kWordNamedObject = 1, kWordRegistrationName = 2 };

struct CReader {
    CSettingsGroup* root;
    bool failed = false;
    // The node of each open depth, alive even when its parent drops it (the shared empty group does).
    std::shared_ptr<CSettingsGroup> open[kXmlMaxDepth];
    // The attributes of the element whose start tag is being read, in document order;
    // sorted into its node once, when the tag ends (sorted insertion one by one is
    // quadratic in their number).
    CSettingsGroup* pendingNode = nullptr;
    std::vector<CSettingsAttribute> pending;
};

// A stable sort of the document order gives exactly what sorted insertion one by one gives.
void FlushAttributes(CReader& reader)
{
    if (reader.pendingNode != nullptr)
        reader.pendingNode->AddAttributes(reader.pending.data(), reader.pending.data() + reader.pending.size());
    reader.pendingNode = nullptr;
    reader.pending.clear();
}

bool EqualsIgnoringCase(const char* text, size_t length, std::string_view lowerCase)
{
    if (length != lowerCase.size())
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerCase[i])
            return false;
    }
    return true;
}

// The interned key of a name of the document (at most 87 characters, the tokenizer's limit).
const CKeyString* InternName(const char* text, size_t length)
{
    CKeyStringStorage<88> key;
    key.AssignN(kNarrow, text, length);
    return InternKeyString(key);
}

CSettingsGroup* NodeOf(const CXmlElementRecord& record)
{
    return reinterpret_cast<CSettingsGroup*>(record.user[kWordNode]);
}

bool IsNamedObject(const CXmlElementRecord& record)
{
    return record.user[kWordNamedObject] != 0;
}

// Adds node where an element at depth belongs: to the enclosing element's node; inside a
// named_object, to the nearest enclosing element that is none, under the named_object's
// name; at the top the given group stands in for that element.
void Attach(CReader& reader, CXmlElementRecord* records, int depth, const std::shared_ptr<CSettingsGroup>& node)
{
    if (depth == 0 || !IsNamedObject(records[depth - 1])) {
        CSettingsGroup* parent = depth == 0 ? reader.root : NodeOf(records[depth - 1]);
        parent->AddChild(node, CSettingsGroup::GetEmptyKey());
        return;
    }
    const auto* name = reinterpret_cast<const CKeyString*>(records[depth - 1].user[kWordRegistrationName]);
    int owner = depth - 2;
    while (owner >= 0 && IsNamedObject(records[owner]))
        --owner;
    CSettingsGroup* parent = owner >= 0 ? NodeOf(records[owner]) : reader.root;
    parent->AddChild(node, name != nullptr ? *name : CSettingsGroup::GetEmptyKey());
}

bool OnElementStart(void* data, CXmlElementRecord* records, int depth)
{
    auto& reader = *static_cast<CReader*>(data);
    CXmlElementRecord& record = records[depth];
    if (EqualsIgnoringCase(record.name, record.nameLength, "named_object")) {
        record.user[kWordNamedObject] = 1;
        return true;
    }
    const CKeyString* name = InternName(record.name, record.nameLength);
    if (name == nullptr) {
        reader.failed = true;
        return false;
    }
    auto node = std::make_shared<CSettingsGroup>(*name);
    record.user[kWordNode] = reinterpret_cast<uintptr_t>(node.get());
    reader.open[depth] = node;
    Attach(reader, records, depth, node);
    return true;
}

bool OnAttribute(void* data, CXmlElementRecord* records, int depth, const char* name, size_t nameLength,
                 const char* value, size_t valueLength, bool)
{
    auto& reader = *static_cast<CReader*>(data);
    CXmlElementRecord& record = records[depth];
    if (IsNamedObject(record)) {
        if (EqualsIgnoringCase(name, nameLength, "name")) {
            CKeyStringStorage<88> key;
            key.AssignN(kNarrow, value, valueLength);
            const CKeyString* interned = InternKeyString(key);
            if (interned == nullptr) {
                reader.failed = true;
                return false;
            }
            record.user[kWordRegistrationName] = reinterpret_cast<uintptr_t>(interned);
        }
        return true;
    }
    CKeyStringStorage<88> key;
    key.AssignN(kNarrow, name, nameLength);
    const CKeyString* interned = InternKeyString(key);
    if (interned == nullptr) {
        reader.failed = true;
        return false;
    }
    reader.pendingNode = NodeOf(record);
    reader.pending.push_back(CSettingsAttribute{
        interned, CSettingsStringRef(CSettingsRefCountedConstString::Intern(std::string_view(value, valueLength)))});
    return true;
}

bool OnAttributesDone(void* data, CXmlElementRecord*, int)
{
    FlushAttributes(*static_cast<CReader*>(data));
    return true;
}

} // namespace

bool CSettingsGroup::LoadXmlFromMemory(CSettingsGroup& group, const void* bytes, size_t length)
{
    CReader reader;
    reader.root = &group;
    const int result = ParseXml(static_cast<const char*>(bytes), length, &reader, OnElementStart, OnAttribute,
                                OnAttributesDone, nullptr, nullptr);
    FlushAttributes(reader); // a tag cut short by an error keeps the attributes read so far
    return result == 1 && !reader.failed;
}

} // namespace zj::core
