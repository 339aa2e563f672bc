// The savable game state: leaves of three number types, groups of them saved as JSON
// objects and loaded back, registration and the order of destruction.
#include "engine/res/KeyStringValue.h"
#include "qe/gamestate/SavableGameState.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace gamestate {
namespace {

using zj::res::MakeKey;

// A parse error is reported as a test failure but does not stop the test; the caller then goes on
// with whatever value was left.
Json::Value Parse(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

std::string Text(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    // An empty indentation writes everything on one line without spaces, so tests can compare the
    // text exactly.
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// What a leaf of each type makes of one JSON text.
struct CLeafCase {
    const char* name;
    const char* json;
    int32_t asInt;
    float asFloat;
    int64_t asInt64;
};

void PrintTo(const CLeafCase& leaf, std::ostream* out) { *out << leaf.name; }

class SavableLeafTest : public ::testing::TestWithParam<CLeafCase> {};

TEST_P(SavableLeafTest, LoadsTheValueConvertedToItsType)
{
    // The text is wrapped in an array and element 0 taken, so that a bare number, string or null
    // can be tested like any other value.
    const Json::Value value = Parse(std::string("[") + GetParam().json + "]")[0];
    CSavable<int32_t> i(nullptr, MakeKey("i"));
    CSavable<float> f(nullptr, MakeKey("f"));
    CSavable<int64_t> l(nullptr, MakeKey("l"));
    // Starting from 7, a result of 0 proves that Load wrote the value; strings, null, arrays and
    // objects all load as 0 and still return true.
    i = 7;
    f = 7;
    l = 7;
    EXPECT_TRUE(i.Load(value));
    EXPECT_TRUE(f.Load(value));
    EXPECT_TRUE(l.Load(value));
    EXPECT_EQ(i.Get(), GetParam().asInt);
    EXPECT_EQ(f.Get(), GetParam().asFloat);
    EXPECT_EQ(l.Get(), GetParam().asInt64);
}

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();
constexpr int64_t kMaxInt64 = std::numeric_limits<int64_t>::max();
constexpr int64_t kMinInt64 = std::numeric_limits<int64_t>::min();
constexpr float kMaxFloat = std::numeric_limits<float>::max();

// Reals lose their fraction towards zero, so -3.75 gives -3. Values out of range stop at the
// nearest limit: 1099511627776 is 2^40 and becomes 2147483647 as int32_t but fits int64_t, and
// 1e300 becomes the largest float, not infinity. The last row is 2^63, one more than int64_t can
// hold.
const CLeafCase kLeafCases[] = {
    {"Integer", "-42", -42, -42.0f, -42},
    {"Real", "3.75", 3, 3.75f, 3},
    {"NegativeReal", "-3.75", -3, -3.75f, -3},
    {"True", "true", 1, 1.0f, 1},
    {"False", "false", 0, 0.0f, 0},
    {"String", "\"12\"", 0, 0.0f, 0},
    {"Null", "null", 0, 0.0f, 0},
    {"Array", "[1]", 0, 0.0f, 0},
    {"Object", "{\"a\": 1}", 0, 0.0f, 0},
    {"TwoToThe40", "1099511627776", kMaxInt, 1099511627776.0f, 1099511627776},
    {"BelowInt32", "-3000000000", kMinInt, -3e9f, -3000000000},
    {"Int32Edges", "2147483647", kMaxInt, 2147483647.0f, 2147483647},
    {"AboveInt64", "18446744073709551615", kMaxInt, 18446744073709551615.0f, kMaxInt64},
    {"HugeReal", "1e300", kMaxInt, kMaxFloat, kMaxInt64},
    {"HugeNegativeReal", "-1e300", kMinInt, -kMaxFloat, kMinInt64},
    {"RealAtInt64Limit", "9223372036854775808.0", kMaxInt, 9223372036854775808.0f, kMaxInt64},
};

INSTANTIATE_TEST_SUITE_P(Values, SavableLeafTest, ::testing::ValuesIn(kLeafCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SavableTest, LeavesSaveNumbersOfTheirType)
{
    CSavable<int32_t> i(nullptr, MakeKey("i"));
    CSavable<float> f(nullptr, MakeKey("f"));
    CSavable<int64_t> l(nullptr, MakeKey("l"));
    i = -5;
    f = 0.5f;
    l = int64_t(1) << 40;
    Json::Value out;
    i.Save(out);
    EXPECT_EQ(out.type(), Json::intValue);
    EXPECT_EQ(out.asInt(), -5);
    // The same Json::Value is reused, so each Save has to replace the earlier value and its type.
    // 0.5 is exact in binary, which allows the plain comparison.
    f.Save(out);
    EXPECT_EQ(out.type(), Json::realValue);
    EXPECT_EQ(out.asDouble(), 0.5);
    l.Save(out);
    EXPECT_EQ(out.asInt64(), int64_t(1) << 40);

    // 2^40 round-trips through a 64-bit leaf and JSON text.
    CSavable<int64_t> back(nullptr, MakeKey("l"));
    EXPECT_TRUE(back.Load(Parse(Text(out))));
    EXPECT_EQ(back.Get(), int64_t(1) << 40);
}

TEST(SavableTest, IdsAreSetAndRead)
{
    CSavable<int32_t> leaf(nullptr, MakeKey("first"));
    EXPECT_EQ(zj::res::KeyText(leaf.GetId()), "first");
    leaf.SetId(MakeKey("second"));
    EXPECT_EQ(zj::res::KeyText(leaf.GetId()), "second");
    // Giving a leaf its own id again must leave the id intact.
    leaf.SetId(leaf.GetId());
    EXPECT_EQ(zj::res::KeyText(leaf.GetId()), "second");
    CSavableGameState group(nullptr, MakeKey("g"));
    group.SetId(MakeKey("h"));
    EXPECT_EQ(zj::res::KeyText(group.GetId()), "h");
}

TEST(SavableTest, GroupSavesItsChildrenAsMembers)
{
    // Children register with the parent passed to their constructor. Being declared after it, they
    // are destroyed first and can still unregister from a living group.
    CSavableGameState root(nullptr, MakeKey("root"));
    CSavable<int32_t> a(&root, MakeKey("a"));
    CSavableGameState inner(&root, MakeKey("inner"));
    CSavable<float> b(&inner, MakeKey("b"));
    a = 3;
    b = 1.5f;
    Json::Value out;
    root.Save(out);
    EXPECT_EQ(Text(out), R"({"a":3,"inner":{"b":1.5}})");

    // The value still holds the members saved above; an empty group must replace them with an
    // empty object, not leave them or write null.
    CSavableGameState empty(nullptr, MakeKey("e"));
    empty.Save(out);
    EXPECT_TRUE(out.isObject());
    EXPECT_EQ(out.size(), 0u);
}

TEST(SavableTest, GroupLoadsTheMembersOfItsChildren)
{
    CSavableGameState root(nullptr, MakeKey("root"));
    CSavable<int32_t> a(&root, MakeKey("a"));
    CSavableGameState inner(&root, MakeKey("inner"));
    CSavable<float> b(&inner, MakeKey("b"));
    CSavable<int64_t> untouched(&root, MakeKey("z"));
    untouched = 9;
    // "unknown" has no child and is ignored, and "z" has no member; neither makes the load fail.
    EXPECT_TRUE(root.Load(Parse(R"({"a": 4, "inner": {"b": 2.5}, "unknown": 1})")));
    EXPECT_EQ(a.Get(), 4);
    EXPECT_EQ(b.Get(), 2.5f);
    EXPECT_EQ(untouched.Get(), 9) << "a child without a member keeps its value";
}

// What a group makes of values that are not objects.
struct CShapeCase {
    const char* name;
    const char* json;
    bool loads;
};

void PrintTo(const CShapeCase& shape, std::ostream* out) { *out << shape.name; }

class SavableShapeTest : public ::testing::TestWithParam<CShapeCase> {};

// Null counts as nothing to load: the group returns true and its child keeps 5, whereas a leaf
// given null becomes 0.
TEST_P(SavableShapeTest, OnlyNullAndObjectsLoad)
{
    CSavableGameState root(nullptr, MakeKey("root"));
    CSavable<int32_t> a(&root, MakeKey("a"));
    a = 5;
    const Json::Value value = Parse(std::string("[") + GetParam().json + "]")[0];
    EXPECT_EQ(root.Load(value), GetParam().loads);
    EXPECT_EQ(a.Get(), 5) << "nothing changes";
}

// The array row holds an object with a matching "a", yet it is refused, since only the outermost
// value is looked at.
const CShapeCase kShapeCases[] = {
    {"Null", "null", true},
    {"EmptyObject", "{}", true},
    {"Array", "[{\"a\": 1}]", false},
    {"String", "\"a\"", false},
    {"Number", "1", false},
    {"Boolean", "true", false},
};

INSTANTIATE_TEST_SUITE_P(Values, SavableShapeTest, ::testing::ValuesIn(kShapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SavableTest, SavableIdIsNeverGivenToAChild)
{
    CSavableGameState root(nullptr, MakeKey("root"));
    CSavable<int32_t> reserved(&root, MakeKey("savable_id"));
    reserved = 3;
    // The member is passed over without an error: Load returns true and the child stays at 3
    // instead of taking 8.
    EXPECT_TRUE(root.Load(Parse(R"({"savable_id": 8})")));
    EXPECT_EQ(reserved.Get(), 3);
    Json::Value out;
    root.Save(out);
    EXPECT_EQ(out["savable_id"].asInt(), 3) << "it is saved all the same";
}

TEST(SavableTest, OfTwoChildrenWithOneIdTheFirstLoadsAndTheLaterSavesOverIt)
{
    CSavableGameState root(nullptr, MakeKey("root"));
    CSavable<int32_t> first(&root, MakeKey("x"));
    CSavable<int32_t> second(&root, MakeKey("x"));
    // Loading gives the member to the first child with that id, so the second stays at its initial
    // 0. Saving runs through the children in order, so the 2 of the later one overwrites the 1 of
    // the first.
    EXPECT_TRUE(root.Load(Parse(R"({"x": 6})")));
    EXPECT_EQ(first.Get(), 6);
    EXPECT_EQ(second.Get(), 0);
    first = 1;
    second = 2;
    Json::Value out;
    root.Save(out);
    EXPECT_EQ(Text(out), R"({"x":2})");
}

TEST(SavableTest, AChildAddedBetweenSaveAndLoadKeepsItsValue)
{
    CSavableGameState root(nullptr, MakeKey("root"));
    CSavable<int32_t> a(&root, MakeKey("a"));
    a = 1;
    Json::Value saved;
    root.Save(saved);
    CSavable<int32_t> later(&root, MakeKey("later"));
    later = 17;
    a = 2;
    // The saved object has no member "later", so that child keeps 17, while "a" goes back from 2
    // to the saved 1.
    EXPECT_TRUE(root.Load(saved));
    EXPECT_EQ(a.Get(), 1);
    EXPECT_EQ(later.Get(), 17);
}

// The ids of the group's children in order.
std::string Ids(const CSavableGameState& group)
{
    // The ids are joined without a separator; the test uses single letters, so "abd" reads as
    // three children in order.
    std::string ids;
    for (const ISavable* child : group.GetChildren())
        ids += std::string(zj::res::KeyText(child->GetId()));
    return ids;
}

TEST(SavableTest, ChildrenRegisterOnceAndLeaveInOrder)
{
    CSavableGameState root(nullptr, MakeKey("root"));
    CSavable<int32_t> a(&root, MakeKey("a"));
    auto b = std::make_unique<CSavable<int32_t>>(&root, MakeKey("b"));
    CSavable<int32_t> c(&root, MakeKey("c"));
    CSavable<int32_t> d(&root, MakeKey("d"));
    EXPECT_EQ(Ids(root), "abcd");
    // "a" registered itself when constructed, so adding it again must not list it twice; a null
    // child is ignored.
    root.Add(&a);
    root.Add(nullptr);
    EXPECT_EQ(Ids(root), "abcd") << "added once";
    // Removal from the middle keeps the order of the rest. "c" itself lives on and is destroyed
    // later, when it is no longer in the list.
    root.Remove(&c);
    EXPECT_EQ(Ids(root), "abd");
    root.Remove(&c);
    EXPECT_EQ(Ids(root), "abd") << "removing what is not there does nothing";
    b.reset();
    EXPECT_EQ(Ids(root), "ad") << "a destroyed child unregisters";
    EXPECT_EQ(a.GetParent(), &root);
}

TEST(SavableTest, AGroupDestroyedBeforeItsChildrenDetachesThem)
{
    // The objects are held by pointers so that the test can destroy them parent first, the reverse
    // of what local variables would do.
    auto root = std::make_unique<CSavableGameState>(nullptr, MakeKey("root"));
    auto inner = std::make_unique<CSavableGameState>(root.get(), MakeKey("inner"));
    auto leaf = std::make_unique<CSavable<int32_t>>(inner.get(), MakeKey("leaf"));
    // Destroying the middle group has to work both ways: it clears the parent of its leaf and
    // takes itself out of the root. Otherwise each side would keep a pointer to freed memory.
    inner.reset();
    EXPECT_EQ(leaf->GetParent(), nullptr);
    EXPECT_TRUE(root->GetChildren().empty()) << "the inner group left the root";
    root.reset();
    leaf.reset(); // must not touch the freed group
}

} // namespace
} // namespace gamestate
