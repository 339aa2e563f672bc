/*
 * Exercises the settings tree: loading it from XML in memory, looking nodes up, editing
 * attributes, copying and clearing. Nodes own their children through shared pointers, while
 * attribute keys and values are interned, so several checks compare addresses instead of text.
 * Lookups with Get return one shared empty group when nothing matches, which lets callers chain
 * calls, and the tests verify that writes cannot change it. The last tests cover the sorting of
 * attributes and the conversion of their text to numbers.
 */
#include "engine/core/SettingsGroup.h"

#include "engine/core/InternKeyString.h"
#include "engine/core/tests/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using zj::core::CSettingsGroup;
using zj::test::Key;


// The result says only whether the whole text was parsed. On false the group may already hold
// nodes.
bool Load(CSettingsGroup& group, const std::string& xml)
{
    return CSettingsGroup::LoadXmlFromMemory(group, xml.data(), xml.size());
}

// Gives a missing node a printable text, so that a null pointer fails a comparison instead of
// crashing the test. The shared empty group gives an empty text.
std::string NameOf(const CSettingsGroup* node)
{
    return node == nullptr ? "(null)" : node->GetName().GetText();
}

TEST(SettingsTree, NamedObjectRegistersItsElementWithTheEnclosingNode)
{
    CSettingsGroup group;
    ASSERT_TRUE(Load(group, "<?xml?><root><named_object name=\"n\"><item k=\"v\"/></named_object></root>"));
    // An empty key asks for the number of children of any name.
    ASSERT_EQ(group.GetChildCount(Key("")), 1u);
    CSettingsGroup* root = group.GetChild(Key("root"), false);
    ASSERT_EQ(NameOf(root), "root");
    CSettingsGroup* item = root->GetChild(Key("item"), false);
    EXPECT_EQ(NameOf(item), "item");
    EXPECT_EQ(item->GetParent(), root);
    EXPECT_EQ(item->GetAttribute(Key("k")), "v");
    // The same node is reachable in two ways: as a child by its element name, and as a named
    // object by the name of the element wrapped around it.
    EXPECT_EQ(root->GetNamedObject(Key("n"), false), item);
    EXPECT_EQ(root->GetChildCount(Key("")), 1u); // the named_object itself makes no node
}

TEST(SettingsTree, NamedObjectAtTheTopRegistersWithTheGivenGroup)
{
    CSettingsGroup group;
    ASSERT_TRUE(Load(group, "<?xml?><named_object name=\"n\" other=\"x\"><item/></named_object>"));
    CSettingsGroup* item = group.GetNamedObject(Key("n"), false);
    EXPECT_EQ(NameOf(item), "item");
    // With no enclosing element, the group passed to the loader takes the place of the parent.
    EXPECT_EQ(group.GetFirstChild(), item);
    // Apart from the name, attributes of the wrapper are dropped and do not move to the element
    // inside.
    EXPECT_FALSE(item->HasAttribute(Key("other")));
}

TEST(SettingsTree, NamedObjectAndNameInOtherCase)
{
    CSettingsGroup group;
    // The wrapper element and its name attribute are recognized in any case here, unlike ordinary
    // attribute keys, which are kept apart by case in the ordering test below.
    ASSERT_TRUE(Load(group, "<?xml?><root><Named_Object NAME=\"n\"><item/></Named_Object></root>"));
    EXPECT_EQ(NameOf(group.GetChild(Key("root"), false)->GetNamedObject(Key("n"), false)), "item");
}

TEST(SettingsTree, NamedObjectInsideAnotherRegistersUnderTheInnerName)
{
    CSettingsGroup group;
    ASSERT_TRUE(Load(group, "<?xml?><root><named_object name=\"outer\"><named_object name=\"inner\">"
                            "<item/></named_object></named_object></root>"));
    CSettingsGroup* root = group.GetChild(Key("root"), false);
    EXPECT_EQ(NameOf(root->GetNamedObject(Key("inner"), false)), "item");
    // The inner wrapper replaces the outer name, so "outer" is registered nowhere and its lookup
    // falls back to the empty group.
    EXPECT_EQ(root->GetNamedObject(Key("outer"), false), &CSettingsGroup::GetEmptyGroup());
}

TEST(SettingsTree, NamedObjectWithoutNameGivesAPlainChild)
{
    CSettingsGroup group;
    ASSERT_TRUE(Load(group, "<?xml?><root><named_object><item/></named_object></root>"));
    CSettingsGroup* root = group.GetChild(Key("root"), false);
    EXPECT_EQ(NameOf(root->GetFirstChild()), "item");
    // A wrapper without a name does not register its element under the empty name either.
    EXPECT_EQ(root->GetNamedObject(Key(""), false), &CSettingsGroup::GetEmptyGroup());
}

TEST(SettingsTree, TextAndCommentsAreNotRead)
{
    CSettingsGroup group;
    ASSERT_TRUE(Load(group, "<?xml?><root a=\"x &amp; y\">text<!-- <hidden/> --></root>"));
    CSettingsGroup* root = group.GetChild(Key("root"), false);
    EXPECT_EQ(root->GetAttribute(Key("a")), "x & y");
    EXPECT_EQ(root->GetChildCount(Key("")), 0u);
    EXPECT_EQ(root->GetAttributeCount(), 1u);
}

TEST(SettingsTree, FailedLoadKeepsTheNodesMadeBeforeTheError)
{
    CSettingsGroup group;
    // The input ends inside the value of b. The node for second is already in the tree by then,
    // which the sibling check below relies on.
    EXPECT_FALSE(Load(group, "<?xml?><root a=\"1\"><first/><second b=\"2"));
    CSettingsGroup* root = group.GetChild(Key("root"), false);
    EXPECT_EQ(root->GetAttribute(Key("a")), "1");
    EXPECT_EQ(NameOf(root->GetFirstChild()), "first");
    EXPECT_EQ(NameOf(root->GetFirstChild()->GetNextSibling()), "second");
    // Without a declaration the load fails from the start.
    EXPECT_FALSE(Load(group, "no declaration"));
}

TEST(SettingsTree, DuplicateKeysStayAndSetReplacesTheFirst)
{
    CSettingsGroup node(Key("node"));
    node.AddAttribute(Key("k"), "first");
    // Adding does not look for an existing key, so both entries stay and a lookup finds the older
    // one.
    node.AddAttribute(Key("k"), "second");
    ASSERT_EQ(node.GetAttributeCount(), 2u);
    EXPECT_EQ(node.GetAttribute(Key("k")), "first");
    // Setting overwrites the first entry and leaves the second, so the count stays at 2; only an
    // unknown key adds an entry.
    node.SetAttribute(Key("k"), "third");
    EXPECT_EQ(node.GetAttributeCount(), 2u);
    EXPECT_EQ(node.GetAttribute(Key("k")), "third");
    node.SetAttribute(Key("new"), "added");
    EXPECT_EQ(node.GetAttribute(Key("new")), "added");
    EXPECT_EQ(node.GetAttributeCount(), 3u);
}

TEST(SettingsTree, RemoveAttributeRemovesEveryEntryOfTheKey)
{
    CSettingsGroup node(Key("node"));
    node.AddAttributeText("a", "1");
    node.AddAttributeText("k", "2");
    node.AddAttributeText("b", "3");
    node.AddAttributeText("k", "4");
    // Both entries of k go, although b was added between them, and the remaining entries keep
    // their order. Removing an unknown key changes nothing.
    node.RemoveAttribute(Key("k"));
    EXPECT_FALSE(node.HasAttribute(Key("k")));
    ASSERT_EQ(node.GetAttributeCount(), 2u);
    EXPECT_STREQ(node.GetAttributeKey(0).GetText(), "a");
    EXPECT_STREQ(node.GetAttributeKey(1).GetText(), "b");
    node.RemoveAttribute(Key("missing"));
    EXPECT_EQ(node.GetAttributeCount(), 2u);
}

TEST(SettingsTree, AttributesAreKeptInCompareOrderAndFoundByEachKey)
{
    CSettingsGroup node(Key("node"));
    const std::vector<std::string> added = {"b", "ab", "a", "Ab", "", "abc", "B", "a_"};
    for (const std::string& key : added)
        node.AddAttribute(Key(key), "value of " + key);
    // The order follows character codes: capitals come before the underscore and the underscore
    // before small letters, so "a_" precedes "ab". A key that is a prefix of another comes first,
    // as "a" before "a_" and "ab" before "abc".
    const std::vector<std::string> order = {"", "Ab", "B", "a", "a_", "ab", "abc", "b"};
    ASSERT_EQ(node.GetAttributeCount(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(node.GetAttributeKey(i).GetText(), order[i]) << i;
        EXPECT_EQ(node.GetAttribute(Key(order[i])), "value of " + order[i]);
    }
    EXPECT_FALSE(node.HasAttribute(Key("aa")));
    // A missing key gives a reference to one shared empty string, and an index just past the end
    // gives the shared empty key, so both are compared by address.
    EXPECT_EQ(&node.GetAttribute(Key("aa")), &CSettingsGroup::GetEmptyString());
    EXPECT_EQ(&node.GetAttributeKey(order.size()), &CSettingsGroup::GetEmptyKey());
    EXPECT_EQ(node.GetAttributeKey(order.size()).GetLength(), 0u);
}

TEST(SettingsTree, EmptyValueCountsAsPresent)
{
    CSettingsGroup node(Key("node"));
    node.AddAttribute(Key("k"), "");
    // Presence depends on the entry, not on its text. GetAttribute alone could not tell this from
    // a missing key, as both read as empty.
    EXPECT_TRUE(node.HasAttribute(Key("k")));
    EXPECT_EQ(node.GetAttribute(Key("k")), "");
}

TEST(SettingsTree, WideValueIsDecodedFromUtf8)
{
    CSettingsGroup node(Key("node"));
    node.AddAttribute(Key("k"), "\xD0\x9F\xD1\x80\xD0\xB8");
    // The six bytes are three two-byte sequences and become three UTF-16 units.
    EXPECT_EQ(node.GetAttributeWide(Key("k")), u"\u041F\u0440\u0438");
    EXPECT_EQ(node.GetAttributeWide(Key("missing")), u"");
}

// The tree of the lookup table, identified by "id":
//   a1 (b2 (c3), c4), b5 (a6), c7
class SettingsLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A document may have several elements at the top; here a1, b5 and c7 become direct
        // children of the group.
        ASSERT_TRUE(Load(m_group, "<?xml?><a id=\"1\"><b id=\"2\"><c id=\"3\"/></b><c id=\"4\"/></a>"
                                  "<b id=\"5\"><a id=\"6\"/></b><c id=\"7\"/>"));
    }

    static std::string IdOf(const CSettingsGroup* node)
    {
        // The empty group is told apart by address first, since its missing id would otherwise
        // read as an empty text.
        if (node == &CSettingsGroup::GetEmptyGroup())
            return "empty";
        return node == nullptr ? "null" : node->GetAttribute(Key("id"));
    }

    CSettingsGroup m_group;
};

// One lookup and the id of the node it should find. With key set to null the value is not used.
struct LookupCase {
    const char* from; // "" for the group, else an id reached by GetChildByAttribute
    const char* name;
    const char* key;  // nullptr: GetChild
    const char* value;
    bool recursive;
    const char* expected;
};

TEST_F(SettingsLookup, FollowsPreOrder)
{
    // Pre-order visits a1, b2, c3, c4, b5, a6, c7. A recursive search for c therefore gives 3,
    // while a search among direct children gives 7. The starting node is not a candidate: from a1,
    // a recursive search for a finds nothing. A missing attribute compares equal to an empty
    // value, so b with "missing" gives 5. Values are compared exactly, so "5 " with its trailing
    // space matches nothing.
    const LookupCase cases[] = {
        {"", "a", nullptr, "", false, "1"},
        {"", "b", nullptr, "", false, "5"},
        {"", "b", nullptr, "", true, "2"},
        {"", "c", nullptr, "", false, "7"},
        {"", "c", nullptr, "", true, "3"},
        {"", "d", nullptr, "", true, "empty"},
        {"1", "c", nullptr, "", false, "4"},
        {"1", "c", nullptr, "", true, "3"},
        {"1", "a", nullptr, "", true, "empty"},
        {"", "c", "id", "4", false, "empty"},
        {"", "c", "id", "4", true, "4"},
        {"", "a", "id", "6", false, "empty"},
        {"", "a", "id", "6", true, "6"},
        {"", "c", "id", "7", true, "7"},
        {"", "b", "missing", "", false, "5"},
        {"", "b", "id", "5 ", true, "empty"},
    };
    for (const LookupCase& c : cases) {
        // The start is searched among elements named a, so only ids 1 and 6 can be used in the
        // from column.
        const CSettingsGroup* from = *c.from == 0 ? &m_group : m_group.GetChildByAttribute(Key("a"), Key("id"), c.from, true);
        const CSettingsGroup* found = c.key == nullptr
                                          ? from->GetChild(Key(c.name), c.recursive)
                                          : from->GetChildByAttribute(Key(c.name), Key(c.key), c.value, c.recursive);
        EXPECT_EQ(IdOf(found), c.expected) << "from " << c.from << " name " << c.name << " recursive " << c.recursive;
    }
}

TEST_F(SettingsLookup, FindGivesNullWhereGetGivesTheSharedEmptyGroup)
{
    // Find is for callers that must know whether the node exists; Get returns a usable group in
    // either case.
    EXPECT_EQ(m_group.FindChild(Key("d"), true), nullptr);
    EXPECT_EQ(m_group.GetChild(Key("d"), true), &CSettingsGroup::GetEmptyGroup());
    EXPECT_EQ(m_group.FindChildByAttribute(Key("c"), Key("id"), "4", false), nullptr);
    EXPECT_EQ(IdOf(m_group.FindChildByAttribute(Key("c"), Key("id"), "4", true)), "4");
    EXPECT_EQ(IdOf(m_group.FindChild(Key("b"), true)), "2");
}

TEST_F(SettingsLookup, ChildCountsAndSiblings)
{
    EXPECT_EQ(m_group.GetChildCount(Key("")), 3u);
    EXPECT_EQ(m_group.GetChildCount(Key("b")), 1u);
    CSettingsGroup* a1 = m_group.GetFirstChild();
    EXPECT_EQ(IdOf(a1->GetNextSibling()), "5");
    EXPECT_EQ(IdOf(a1->GetNextSibling()->GetNextSibling()), "7");
    EXPECT_EQ(a1->GetNextSibling()->GetNextSibling()->GetNextSibling(), nullptr);
    EXPECT_EQ(m_group.GetNextSibling(), nullptr); // a root
    EXPECT_EQ(IdOf(a1->GetFirstChild()->GetFirstChild()), "3");
    EXPECT_EQ(a1->GetFirstChild()->GetFirstChild()->GetFirstChild(), nullptr);
    // The same leaf gives null from GetFirstChild but the shared group from the variant made for
    // chaining.
    EXPECT_EQ(a1->GetFirstChild()->GetFirstChild()->GetFirstChildOrEmpty(), &CSettingsGroup::GetEmptyGroup());
}

TEST(SettingsTree, NodeWithTheEmptyNameHasNoNextSibling)
{
    CSettingsGroup parent(Key("parent"));
    // A default-constructed node has the empty name.
    auto unnamed = std::make_shared<CSettingsGroup>();
    parent.AddChild(unnamed, Key(""));
    parent.AddChild(std::make_shared<CSettingsGroup>(Key("next")), Key(""));
    EXPECT_EQ(unnamed->GetParent(), &parent);
    // The sibling named next does follow in the parent, yet a node with the empty name reports
    // none. Loops that walk siblings end at such a node.
    EXPECT_EQ(unnamed->GetNextSibling(), nullptr);
    EXPECT_EQ(NameOf(parent.GetFirstChild()->GetNextSibling()), "(null)");
}

TEST(SettingsTree, ChildOutlivingItsParentForgetsIt)
{
    // The test's own shared pointer keeps the child alive after the parent is destroyed at the end
    // of the block.
    auto child = std::make_shared<CSettingsGroup>(Key("child"));
    {
        CSettingsGroup parent(Key("parent"));
        parent.AddChild(child, Key("n"));
        parent.AddChild(std::make_shared<CSettingsGroup>(Key("next")), Key(""));
    }
    // The link to the parent must be cleared when the parent goes, or it would dangle. Without a
    // parent there is no sibling to find either, although one was added after this child.
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetNextSibling(), nullptr);
}

TEST(SettingsTree, NamedObjectsAreFoundRecursivelyInRegistrationOrder)
{
    CSettingsGroup group;
    ASSERT_TRUE(Load(group, "<?xml?><root>"
                            "<named_object name=\"first\"><panel id=\"p1\">"
                            "<named_object name=\"deep\"><button id=\"b1\"/></named_object></panel></named_object>"
                            "<named_object name=\"deep\"><button id=\"b2\"/></named_object>"
                            "</root>"));
    CSettingsGroup* root = group.GetChild(Key("root"), false);
    // Without recursion only the root's own registrations count, and there "deep" is b2.
    EXPECT_EQ(root->GetNamedObject(Key("deep"), false)->GetAttribute(Key("id")), "b2");
    // The recursive search descends into the panel, registered first, before it reaches the root's
    // second entry. It finds b1 there, so a nested object can win over one registered directly
    // with the root.
    EXPECT_EQ(root->GetNamedObject(Key("deep"), true)->GetAttribute(Key("id")), "b1");
    EXPECT_EQ(root->GetNamedObject(Key("none"), true), &CSettingsGroup::GetEmptyGroup());
}

TEST(SettingsTree, EqualNamesShareOneInternedKey)
{
    CSettingsGroup group;
    ASSERT_TRUE(Load(group, "<?xml?><item k=\"1\"/><item k=\"2\"/>"));
    CSettingsGroup* first = group.GetFirstChild();
    CSettingsGroup second(Key("item"));
    // Equal names are one object, whether they come from the same document, from a constructor or
    // from a direct call to InternKeyString, so the addresses must match.
    EXPECT_EQ(&first->GetName(), &first->GetNextSibling()->GetName());
    EXPECT_EQ(&first->GetName(), &second.GetName());
    EXPECT_EQ(&first->GetAttributeKey(0), &first->GetNextSibling()->GetAttributeKey(0));
    EXPECT_EQ(zj::core::InternKeyString(Key("item")), &second.GetName());
    EXPECT_EQ(first->GetName().GetCapacity(), 5u); // compact: length + 1
    EXPECT_EQ(CSettingsGroup().GetName().GetCapacity(), 2u);
}

// Blocks of 64 KiB less their header: a copy of 65,510 characters (8 + 65,511 bytes,
// rounded to 65,520) still fits a block, one of 65,512 fits none and is refused.
TEST(SettingsTree, InternRefusesACopyNoBlockHolds)
{
    // Kept on the heap because the storage is about 64 KiB, and reused for both lengths.
    auto big = std::make_unique<zj::core::CKeyStringStorage<65535>>();
    big->Assign(zj::core::CKeyString::kNarrow, std::string(65510, 'k').c_str());
    const zj::core::CKeyString* fits = zj::core::InternKeyString(*big);
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(fits->GetLength(), 65510u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fits) % 2, 0u);

    // Header and text take 8 + 65,513 = 65,521 bytes even before rounding, more than the 65,520 of
    // the copy above.
    big->Assign(zj::core::CKeyString::kNarrow, std::string(65512, 'k').c_str());
    EXPECT_EQ(zj::core::InternKeyString(*big), nullptr);
    // A refused key does not make construction fail: the node falls back to the empty name.
    // AddAttribute reports the refusal and adds no entry.
    CSettingsGroup node(*big);
    EXPECT_EQ(node.GetName().GetLength(), 0u);
    EXPECT_FALSE(node.AddAttribute(*big, "value"));
    EXPECT_EQ(node.GetAttributeCount(), 0u);
}

TEST(SettingsTree, SharedEmptyGroupDropsEveryWrite)
{
    // This one object stands for each failed Get lookup, so a write that took effect would show up
    // in unrelated lookups afterwards.
    CSettingsGroup& empty = CSettingsGroup::GetEmptyGroup();
    CSettingsGroup source(Key("source"));
    source.AddAttribute(Key("k"), "v");
    source.AddChild(std::make_shared<CSettingsGroup>(Key("child")), Key("n"));

    EXPECT_FALSE(empty.AddAttribute(Key("k"), "v"));
    EXPECT_FALSE(empty.AddAttributeText("k", "v"));
    EXPECT_FALSE(empty.SetAttribute(Key("k"), "v"));
    empty.AddChild(std::make_shared<CSettingsGroup>(Key("child")), Key("n"));
    source.CopyTo(empty);
    // The text is well formed, so the load reports success even though nothing is kept.
    EXPECT_TRUE(Load(empty, "<?xml?><doc a=\"1\"/>"));
    empty.Clear();

    EXPECT_EQ(empty.GetAttributeCount(), 0u);
    EXPECT_EQ(empty.GetChildCount(Key("")), 0u);
    // Looking up a name in the empty group gives the empty group again, so a chain of lookups can
    // go on after its first miss.
    EXPECT_EQ(empty.GetNamedObject(Key("n"), true), &empty);
    EXPECT_EQ(empty.GetName().GetLength(), 0u);
    EXPECT_EQ(source.GetChild(Key("missing"), false)->GetChildCount(Key("")), 0u);
}

TEST(SettingsTree, CopyToGivesAnEqualTreeSharingThePooledValues)
{
    CSettingsGroup original;
    ASSERT_TRUE(Load(original, "<?xml?><root r=\"1\"><named_object name=\"n\"><item k=\"shared value\"/>"
                               "</named_object><plain p=\"2\"><leaf/></plain></root>"));
    const CSettingsGroup* item = original.GetChild(Key("item"), true);
    const auto* pooled = zj::core::CSettingsRefCountedConstString::Intern("shared value");
    // The item's attribute is the only user. The plain pointer returned by Intern does not count
    // as one, so the later counts reflect the trees alone.
    ASSERT_EQ(pooled->GetUseCount(), 1u);

    // Given a name and an attribute of its own, to show that CopyTo replaces the target's content
    // instead of adding to it.
    CSettingsGroup copy(Key("old name"));
    copy.AddAttribute(Key("old"), "gone");
    original.GetChild(Key("root"), false)->CopyTo(copy);

    EXPECT_STREQ(copy.GetName().GetText(), "root");
    EXPECT_FALSE(copy.HasAttribute(Key("old")));
    EXPECT_EQ(copy.GetAttribute(Key("r")), "1");
    // Found by name in the copy, so registrations are carried over. They must point to the copied
    // node, not to the one in the original tree.
    CSettingsGroup* copiedItem = copy.GetNamedObject(Key("n"), false);
    ASSERT_NE(copiedItem, item);
    EXPECT_EQ(NameOf(copiedItem), "item");
    EXPECT_EQ(copiedItem->GetParent(), &copy);
    // The nodes differ but the value text is the same object; copying only raises its use count,
    // from 1 to 2.
    EXPECT_EQ(&copiedItem->GetAttribute(Key("k")), &item->GetAttribute(Key("k")));
    EXPECT_EQ(pooled->GetUseCount(), 2u);
    EXPECT_EQ(NameOf(copy.GetChild(Key("plain"), false)->GetFirstChild()), "leaf");
    EXPECT_EQ(copy.GetChild(Key("plain"), false)->GetAttribute(Key("p")), "2");
    EXPECT_EQ(copy.GetChildCount(Key("")), 2u);

    copy.Clear();
    // Clearing the copy gives back its use of the value and leaves the original's.
    EXPECT_EQ(pooled->GetUseCount(), 1u);
    EXPECT_EQ(copy.GetName().GetLength(), 0u);
    EXPECT_EQ(copy.GetChildCount(Key("")), 0u);
    EXPECT_EQ(copy.GetAttributeCount(), 0u);
    EXPECT_EQ(copy.GetNamedObject(Key("n"), false), &CSettingsGroup::GetEmptyGroup());
}

TEST(SettingsTree, CopyIntoItsOwnChildEnds)
{
    CSettingsGroup group;
    ASSERT_TRUE(Load(group, "<?xml?><root><a/><b/></root>"));
    CSettingsGroup* root = group.GetFirstChild();
    // The target lies inside the source. A copy that also walked the children it had just added
    // would never end, so only the children present beforehand, a and b, may be copied.
    root->CopyTo(*root->GetFirstChild());
    EXPECT_EQ(root->GetFirstChild()->GetChildCount(Key("")), 2u);
}

TEST(SettingsTree, AddAttributesSortsOnceKeepingEqualKeysInOrder)
{
    CSettingsGroup source(Key("source"));
    source.AddAttributeText("b", "1");
    source.AddAttributeText("a", "2");
    CSettingsGroup target(Key("target"));
    target.AddAttributeText("b", "0");
    std::vector<zj::core::CSettingsAttribute> entries;
    // The source keeps its keys sorted, so the entries arrive as a = 2, then b = 1.
    for (size_t i = 0; i < source.GetAttributeCount(); ++i) {
        const auto& key = source.GetAttributeKey(i);
        // The entry holds the key by address, while the value is interned again and held through a
        // counted reference.
        entries.push_back({&key, zj::core::CSettingsStringRef(
                                     zj::core::CSettingsRefCountedConstString::Intern(source.GetAttribute(key)))});
    }
    target.AddAttributes(entries.data(), entries.data() + entries.size());
    ASSERT_EQ(target.GetAttributeCount(), 3u);
    EXPECT_STREQ(target.GetAttributeKey(0).GetText(), "a");
    // The sorted target is a = 2, b = 0, b = 1. The b that was there before stays ahead of the new
    // one, and so remains the value a lookup gives.
    EXPECT_EQ(target.GetAttribute(Key("b")), "0");
}

using AttributeList = std::vector<std::pair<std::string, std::string>>;

// Each attribute begins with a space, so the text can follow the element name directly. Values are
// inserted without escaping, so the lists must not contain quotes or ampersands.
std::string StartTagAttributes(const AttributeList& attributes)
{
    std::string text;
    for (const auto& [key, value] : attributes)
        text += " " + key + "=\"" + value + "\"";
    return text;
}

// The reader sorts an element's attributes once; the result must be what adding them
// one by one, in document order, gives: the same key order and the same first value per key.
void ExpectSameAttributes(const CSettingsGroup& read, const AttributeList& attributes)
{
    CSettingsGroup added(Key("added"));
    for (const auto& [key, value] : attributes)
        ASSERT_TRUE(added.AddAttribute(Key(key), value));
    ASSERT_EQ(read.GetAttributeCount(), added.GetAttributeCount());
    for (size_t i = 0; i < added.GetAttributeCount(); ++i) {
        const zj::core::CKeyString& key = added.GetAttributeKey(i);
        EXPECT_STREQ(read.GetAttributeKey(i).GetText(), key.GetText()) << i;
        // A lookup gives the first value of a key, so for duplicates this compares which entry
        // came first, not the later values.
        EXPECT_EQ(read.GetAttribute(key), added.GetAttribute(key)) << key.GetText();
    }
}

TEST(SettingsTree, ReadAttributesAreOrderedAsAddingThemOneByOneOrdersThem)
{
    // The lists cover reversed order, repeated keys, keys that differ in case or by a suffix, a
    // single entry and no entries.
    const AttributeList documents[] = {
        {{"d", "1"}, {"c", "2"}, {"b", "3"}, {"a", "4"}},
        {{"k", "first"}, {"a", "x"}, {"k", "second"}, {"K", "upper"}, {"k", "third"}},
        {{"b", "1"}, {"ab", "2"}, {"a", "3"}, {"Ab", "4"}, {"abc", "5"}, {"B", "6"}, {"a_", "7"}},
        {{"z", "1"}, {"y", "2"}, {"z", "3"}, {"x", "4"}, {"y", "5"}, {"x", "6"}, {"z", "7"}},
        {{"only", ""}},
        {},
    };
    for (const AttributeList& attributes : documents) {
        SCOPED_TRACE(StartTagAttributes(attributes));
        // Reversing changes which duplicate comes first: for k in the second list it is "first" on
        // the root and "third" on the child. A sort that did not keep equal keys in order could
        // fail either way.
        AttributeList reversed(attributes.rbegin(), attributes.rend());
        CSettingsGroup group;
        ASSERT_TRUE(Load(group, "<?xml?><root" + StartTagAttributes(attributes) + "><child" +
                                    StartTagAttributes(reversed) + "/><next/></root>"));
        const CSettingsGroup* root = group.GetFirstChild();
        ExpectSameAttributes(*root, attributes);
        ExpectSameAttributes(*root->GetFirstChild(), reversed);
        // The element next has no attributes, so a count of 0 shows that none were carried over
        // from the element read before it.
        EXPECT_EQ(root->GetFirstChild()->GetNextSibling()->GetAttributeCount(), 0u);
    }
}

TEST(SettingsAttributeReaders, GetAttributeStringReturnsACopy)
{
    CSettingsGroup node(Key("node"));
    node.AddAttribute(Key("Id"), "font");
    std::string copy = CSettingsGroup::GetAttributeString(node, Key("Id"));
    // Changing the returned string must leave the stored value alone, because interned values are
    // shared between nodes.
    copy += "!";
    EXPECT_EQ(node.GetAttribute(Key("Id")), "font");
    EXPECT_EQ(CSettingsGroup::GetAttributeString(node, Key("EffectId")), "");
}

struct VectorCase {
    const char* text; // nullptr: no such attribute
    float x;
    float y;
};

TEST(SettingsAttributeReaders, ReadAttributeVector)
{
    // Each number is read up to the first character that does not fit, and a number that cannot be
    // read becomes 0. In "1.5,2" the comma ends the first number and is not accepted as a
    // separator, so y is 0. Leading blanks, tabs, a plus sign and exponents are accepted.
    const VectorCase cases[] = {
        {"1.5 2", 1.5f, 2.0f}, {"3", 3.0f, 0.0f},       {" -0.25\t+4e1", -0.25f, 40.0f},
        {"abc", 0.0f, 0.0f},   {"1.5,2", 1.5f, 0.0f},   {"", 0.0f, 0.0f},
        {nullptr, 7.0f, 8.0f},
    };
    for (const VectorCase& c : cases) {
        CSettingsGroup node(Key("node"));
        if (c.text != nullptr)
            node.AddAttribute(Key("Scale"), c.text);
        // The start values 7 and 8 show the difference between a missing attribute, which leaves
        // the vector alone, and unreadable text, which sets it to 0.
        zj::misc::CVector2 out{7.0f, 8.0f};
        CSettingsGroup::ReadAttributeVector(node, Key("Scale"), out);
        EXPECT_FLOAT_EQ(out.x, c.x) << (c.text ? c.text : "(missing)");
        EXPECT_FLOAT_EQ(out.y, c.y) << (c.text ? c.text : "(missing)");
    }
}

TEST(SettingsTree, AttributeFloatReadsOneWholeNumber)
{
    CSettingsGroup node;
    // Unlike the vector reader, this one needs the whole text to be a number: a leading blank or a
    // trailing unit gives 0. So do 1e99, which is beyond the range of float, and "nan".
    const std::pair<const char*, float> cases[] = {
        {"2.5", 2.5f}, {"-3", -3.0f}, {"", 0.0f}, {"7px", 0.0f}, {" 1", 0.0f}, {"1e99", 0.0f}, {"nan", 0.0f}};
    for (const auto& [text, expected] : cases) {
        // Setting replaces the entry, so one node serves for the whole table; adding would leave
        // the first text in front.
        node.SetAttribute(Key("v"), text);
        EXPECT_EQ(CSettingsGroup::GetAttributeFloat(node, Key("v")), expected) << text;
    }
    EXPECT_EQ(CSettingsGroup::GetAttributeFloat(node, Key("missing")), 0.0f);
}

} // namespace
