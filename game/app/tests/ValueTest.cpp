/*
 * Checks a variant value that holds null, bool, int, 64-bit int, float, string, array or object,
 * together with its JSON reader and writer. Many tests build a tree, change it through operator[]
 * and compare the text from ToString, so sorted keys and six-decimal floats are part of their
 * expectations. The shared null and the shared empty string, list and map are compared by address,
 * because failed lookups and empty copies must hand out those very instances. They are common to
 * all tests, so a write that reached one would spoil later results. Text that FromJson cannot use
 * comes back as a null Value.
 */
#include "game/app/Value.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace game {
namespace {

using T = Value::ValueType;

Value Object() { return Value(Value::ValueTypeObject); }
Value Array() { return Value(Value::ValueTypeArray); }

// The numbers are spelled out so that inserting or reordering an enumerator fails here, even
// though code using only the names would still compile.
TEST(ValueTest, TypeCodesAreFixed)
{
    EXPECT_EQ(0, Value::ValueTypeNull);
    EXPECT_EQ(1, Value::ValueTypeBool);
    EXPECT_EQ(2, Value::ValueTypeInt);
    EXPECT_EQ(3, Value::ValueTypeInt64);
    EXPECT_EQ(4, Value::ValueTypeFloat);
    EXPECT_EQ(5, Value::ValueTypeString);
    EXPECT_EQ(6, Value::ValueTypeArray);
    EXPECT_EQ(7, Value::ValueTypeObject);
}

// Overload choice is the main point. A bare type code must give an empty value of that type, so
// Value(ValueTypeInt) writes 0 and not the enumerator's number 2. "x" must become a string,
// although a pointer also converts to bool.
TEST(ValueTest, ConstructorsGiveTheirTypes)
{
    const struct {
        Value value;
        T type;
        std::string json;
    } cases[] = {
        {Value(), Value::ValueTypeNull, "null"},
        {Value(Value::ValueTypeBool), Value::ValueTypeBool, "false"},
        {Value(Value::ValueTypeInt), Value::ValueTypeInt, "0"},
        {Value(Value::ValueTypeInt64), Value::ValueTypeInt64, "0"},
        {Value(Value::ValueTypeFloat), Value::ValueTypeFloat, "0.000000"},
        {Value(Value::ValueTypeString), Value::ValueTypeString, "\"\""},
        {Array(), Value::ValueTypeArray, "[]"},
        {Object(), Value::ValueTypeObject, "{}"},
        {Value(true), Value::ValueTypeBool, "true"},
        {Value(-7), Value::ValueTypeInt, "-7"},
        {Value(1.5f), Value::ValueTypeFloat, "1.500000"},
        {Value("x"), Value::ValueTypeString, "\"x\""},
        {Value(std::string()), Value::ValueTypeString, "\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.type, c.value.GetType()) << c.json;
        EXPECT_EQ(c.json, c.value.ToString());
    }
    // This form compiles only through an implicit conversion. The type check shows that the code
    // was not stored as the int 6.
    Value assigned = Value::ValueTypeArray;
    EXPECT_EQ(Value::ValueTypeArray, assigned.GetType());
    Value object(Value::ValueTypeObject);
    object["o"] = Value::ValueTypeObject;
    EXPECT_EQ(Value::ValueTypeObject, object["o"].GetType());
}

TEST(ValueTest, LookupsAndWritesThroughMissingPaths)
{
    Value object = Object();
    // A missing member of a missing member reads null.
    EXPECT_EQ(Value::ValueTypeNull, object["missing"]["deeper"].GetType());
    const Value& constObject = object;
    // On a const object each missing step yields the one shared null, so the second lookup starts
    // from that null and ends at the same address.
    EXPECT_EQ(&Value::SharedNull(), &constObject["a"]["b"]);
    // Writing 5 to a missing member inserts it.
    object["missing"] = Value(5);
    EXPECT_EQ(5, object["missing"].AsInt());
    EXPECT_TRUE(object.HasKey("missing"));
    // A write through a missing path is dropped.
    object["absent"]["b"] = Value(1);
    // Only the inner write is lost. The outer lookup on a non-const object has already inserted
    // "absent" with a null value, and null takes no members. Keys come out sorted, so "absent"
    // stands before "missing" although it was added later.
    EXPECT_EQ("{\"absent\":null,\"missing\":5}", object.ToString());
    // The same write on a null Value leaves it null.
    Value null;
    null["missing"] = Value(5);
    EXPECT_EQ(Value::ValueTypeNull, null.GetType());
    EXPECT_EQ(0, null.Size());
    // The empty key reads and writes nothing.
    object[""] = Value(3);
    EXPECT_FALSE(object.HasKey(""));
    // The two members are still "missing" and "absent"; the empty key added no third.
    EXPECT_EQ(2, object.Size());
    // The shared null takes no write.
    Value::SharedNull() = Value(9);
    Value::SharedNull().CopyFrom(object);
    // One check covers both the assignment and CopyFrom. If either got through, a lookup of a
    // missing member would from then on read that content instead of null.
    EXPECT_EQ(Value::ValueTypeNull, Value::SharedNull().GetType());
    EXPECT_EQ(Value::ValueTypeNull, Value()["x"].GetType());
}

// Each case starts from [1,2]. Index 2 is the next free slot, and 10 and -1 behave just like it:
// one element is appended, without padding, so 7 lands at position 2 and the size becomes 3.
TEST(ValueTest, ArrayWritesOutsideAppendOne)
{
    const struct {
        int index;
        int expectedSize;
        int landsAt;
    } cases[] = {{0, 2, 0}, {1, 2, 1}, {2, 3, 2}, {10, 3, 2}, {-1, 3, 2}};
    for (const auto& c : cases) {
        Value array = Array();
        array[0] = Value(1);
        array[1] = Value(2);
        array[c.index] = Value(7);
        EXPECT_EQ(c.expectedSize, array.Size()) << c.index;
        // The size is checked before this read, and landsAt lies inside the array, so the read
        // adds no element of its own.
        EXPECT_EQ(7, array[c.landsAt].AsInt()) << c.index;
    }
    const Value array = Array();
    EXPECT_FALSE(array.IsValidIndex(0));
    // A const array cannot grow, so an index outside it gives the shared null instead of a new
    // slot.
    EXPECT_EQ(&Value::SharedNull(), &array[0]);
    Value notArray(3);
    notArray[0] = Value(1);
    EXPECT_EQ(0, notArray.Size());
}

// Conversions never fail; they fall back to zero or false. A bool or a string is not turned into a
// number, so true reads as 0 and "12" as 0. The 64-bit 4294967297 is 2^32 + 1: AsInt keeps the low
// 32 bits, which is 1, and AsFloat rounds to 4294967296. Floats are cut towards zero, -2.7 to -2,
// and those out of range stop at the limits of the integer type, as 1e20 does.
TEST(ValueTest, Readings)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        Value value;
        bool asBool;
        int asInt;
        int64_t asInt64;
        float asFloat;
    } cases[] = {
        {Value(), false, 0, 0, 0.0f},
        {Value(true), true, 0, 0, 0.0f},
        {Value(false), false, 0, 0, 0.0f},
        {Value(-3), true, -3, -3, -3.0f},
        {Value(0), false, 0, 0, 0.0f},
        {Value::FromJson("4294967297"), true, 1, 4294967297LL, 4294967296.0f},
        {Value(-2.7f), true, -2, -2, -2.7f},
        {Value(2.7f), true, 2, 2, 2.7f},
        {Value(-0.0f), false, 0, 0, -0.0f},
        {Value(1e20f), true, std::numeric_limits<int>::max(), std::numeric_limits<int64_t>::max(), 1e20f},
        {Value(-1e20f), true, std::numeric_limits<int>::min(), std::numeric_limits<int64_t>::min(), -1e20f},
        {Value("12"), false, 0, 0, 0.0f},
        {Array(), false, 0, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.ToString());
        EXPECT_EQ(c.asBool, c.value.AsBool());
        EXPECT_EQ(c.asInt, c.value.AsInt());
        EXPECT_EQ(c.asInt64, c.value.AsInt64());
        EXPECT_EQ(c.asFloat, c.value.AsFloat());
        // Types other than string have no text to refer to, so AsString returns a reference to the
        // shared empty string, which outlives the value.
        if (c.value.GetType() != Value::ValueTypeString) {
            EXPECT_EQ(&Value::SharedEmptyString(), &c.value.AsString());
        }
    }
    // NaN stays out of the table because it compares unequal to itself, so the AsFloat check there
    // would fail. It counts as true, since it is not zero, yet reads as 0 for both integer types.
    const Value notANumber(nan);
    EXPECT_TRUE(notANumber.AsBool());
    EXPECT_EQ(0, notANumber.AsInt());
    EXPECT_EQ(0, notANumber.AsInt64());
    EXPECT_EQ("12", Value("12").AsString());
}

TEST(ValueTest, EmptyContainersAreSharedUntilWritten)
{
    const Value emptyText(Value::ValueTypeString);
    const Value ownEmptyText("");
    EXPECT_EQ(&Value::SharedEmptyString(), &emptyText.AsString());
    EXPECT_NE(&Value::SharedEmptyString(), &ownEmptyText.AsString());
    // ownEmptyText has a string of its own, but copying it goes back to the shared one: the copy
    // looks at whether the text is empty, not at how the source stores it.
    EXPECT_EQ(&Value::SharedEmptyString(), &Value(ownEmptyText).AsString());

    // These two had elements once and lost them, so they test that a copy decides by the current
    // size and not by the way the source was created.
    Value emptiedArray = Value::FromJson("[1]");
    emptiedArray.RemoveAt(0);
    Value emptiedObject = Value::FromJson(R"({"k":1})");
    emptiedObject.RemoveKey("k");
    const Value sources[] = {Array(), Object(), emptiedArray, emptiedObject};
    for (const Value& source : sources) {
        // Copies of empty containers point at the shared ones, so making them allocates nothing.
        Value copy(source);
        // Assignment is tried on an existing null Value, since it takes a different path from the
        // copy constructor.
        Value assigned;
        assigned = source;
        if (source.GetType() == Value::ValueTypeArray) {
            EXPECT_EQ(&Value::SharedEmptyList(), &copy.AsList());
            EXPECT_EQ(&Value::SharedEmptyList(), &assigned.AsList());
        } else {
            EXPECT_EQ(&Value::SharedEmptyMap(), &copy.AsMap());
            EXPECT_EQ(&Value::SharedEmptyMap(), &assigned.AsMap());
        }
        // Adding to a copy leaves the source, and the shared containers, empty.
        copy[0] = Value(1);
        copy["a"] = Value(2);
        // Of the two writes only the one that suits the type counts: the array takes index 0 and
        // ignores "a", the object takes "a" and ignores index 0. The size is therefore 1 in both
        // cases.
        EXPECT_EQ(1, copy.Size());
        EXPECT_EQ(0, source.Size());
    }
    EXPECT_TRUE(Value::SharedEmptyList().empty());
    EXPECT_TRUE(Value::SharedEmptyMap().empty());
}

TEST(ValueTest, DeepCopyAndMutation)
{
    Value source = Value::FromJson(R"({"a":{"b":[1,2,3]},"c":"t"})");
    Value copy = source;
    // The list in the copy goes from [1,2,3] to [9,2,3], and removing index 1 leaves [9,3]. The
    // source must keep its own list at every level, not just at the top.
    copy["a"]["b"][0] = Value(9);
    copy["a"]["b"].RemoveAt(1);
    copy.RemoveKey("c");
    copy.RemoveKey("nothing");
    // Index 5 lies past the end and "nothing" is no member, so both removals change nothing.
    copy["a"]["b"].RemoveAt(5);
    EXPECT_EQ(R"({"a":{"b":[1,2,3]},"c":"t"})", source.ToString());
    EXPECT_EQ(R"({"a":{"b":[9,3]}})", copy.ToString());
    const std::list<std::string> keys = source.GetKeys();
    EXPECT_EQ((std::list<std::string>{"a", "c"}), keys);
    EXPECT_TRUE(Value(3).GetKeys().empty());
    copy.Clear();
    // Clear drops the type as well as the content: the object becomes null, not {}.
    EXPECT_EQ(Value::ValueTypeNull, copy.GetType());
}

TEST(ValueTest, AssigningADescendantCopiesItFirst)
{
    Value a = Value::FromJson(R"({"b":{"c":{"d":[1,"x"]}},"e":2})");
    // The source lives inside the tree that the assignment is about to release, so it has to be
    // taken out before the old content goes; otherwise it would be read after being freed. Here
    // the root shrinks to the value of "c".
    a = a["b"]["c"];
    EXPECT_EQ(R"({"d":[1,"x"]})", a.ToString());
    // Moving has the same hazard: "d" belongs to the value being overwritten. The array must be
    // detached first, after which a holds [1,"x"] and the next step picks element 1 from it.
    a = std::move(a["d"]);
    EXPECT_EQ(R"([1,"x"])", a.ToString());
    a.CopyFrom(a[1]);
    EXPECT_EQ(R"("x")", a.ToString());
    Value self = Value::FromJson("[1]");
    Value& alias = self;
    // Self-assignment must not clear the value before reading it, or [1] would be lost.
    self = alias;
    EXPECT_EQ("[1]", self.ToString());
}

TEST(ValueTest, MoveLeavesNullAndNeverMovesTheSharedNull)
{
    Value source = Value::FromJson(R"({"a":1})");
    Value target(std::move(source));
    EXPECT_EQ(Value::ValueTypeNull, source.GetType()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(R"({"a":1})", target.ToString());
    Value fromNull(std::move(Value::SharedNull()));
    EXPECT_EQ(Value::ValueTypeNull, fromNull.GetType());
    // The shared null refuses the move, and the refused source keeps its content, as the last
    // check shows. Emptying target first would lose the object.
    Value::SharedNull() = std::move(target);
    EXPECT_EQ(Value::ValueTypeNull, Value::SharedNull().GetType());
    EXPECT_EQ(R"({"a":1})", target.ToString());
}

// One row: the text to parse, the type it must get, and the exact text it is written back as,
// which often differs from the input.
struct JsonCase {
    const char* text;
    T type;
    const char* written;
};

class JsonRoundTripTest : public testing::TestWithParam<JsonCase> {};

TEST_P(JsonRoundTripTest, ReadsTypeAndWritesText)
{
    const JsonCase& c = GetParam();
    const Value value = Value::FromJson(c.text);
    EXPECT_EQ(c.type, value.GetType());
    EXPECT_EQ(c.written, value.ToString());
}

INSTANTIATE_TEST_SUITE_P(Table, JsonRoundTripTest,
    testing::Values(JsonCase{"2147483647", Value::ValueTypeInt64, "2147483647"},
        JsonCase{"-2147483648", Value::ValueTypeInt64, "-2147483648"},
        JsonCase{"2147483646", Value::ValueTypeInt, "2147483646"},
        JsonCase{"-2147483647", Value::ValueTypeInt, "-2147483647"},
        JsonCase{"9223372036854775807", Value::ValueTypeInt64, "9223372036854775807"},
        JsonCase{"-9223372036854775808", Value::ValueTypeInt64, "-9223372036854775808"},
        JsonCase{"3", Value::ValueTypeInt, "3"},
        JsonCase{"0.1", Value::ValueTypeFloat, "0.100000"},
        JsonCase{"1e-7", Value::ValueTypeFloat, "0.000000"},
        JsonCase{"2.0", Value::ValueTypeFloat, "2.000000"},
        JsonCase{"-1.5", Value::ValueTypeFloat, "-1.500000"},
        JsonCase{"3.4028234663852886e38", Value::ValueTypeFloat,
            "340282346638528859811704183484516925440.000000"},
        // Beyond the float range: infinity, written as a number that reads back as a float.
        JsonCase{"1e300", Value::ValueTypeFloat, "0.000000"},
        // Beyond the signed 64-bit range: a float, never an exception.
        JsonCase{"18446744073709551615", Value::ValueTypeFloat, "18446744073709551616.000000"},
        JsonCase{"9223372036854775808", Value::ValueTypeFloat, "9223372036854775808.000000"},
        JsonCase{"123456789012345678901234567890", Value::ValueTypeFloat,
            "123456789182729271864492818432.000000"},
        JsonCase{"true", Value::ValueTypeBool, "true"},
        JsonCase{"null", Value::ValueTypeNull, "null"},
        JsonCase{R"("a\\\"b")", Value::ValueTypeString, R"("a\\\"b")"},
        JsonCase{R"({"a\\\"b":1})", Value::ValueTypeObject, R"({"a\\\"b":1})"},
        JsonCase{R"("\u0001\n\u001F\u007f")", Value::ValueTypeString, "\"\\u0001\\u000a\\u001f\x7f\""},
        JsonCase{R"("\u00e9")", Value::ValueTypeString, "\"\xc3\xa9\""},
        JsonCase{R"({"b":[true,"x"],"a":1})", Value::ValueTypeObject, R"({"a":1,"b":[true,"x"]})"},
        JsonCase{R"({"b":1,"B":2,"a":3,"":4})", Value::ValueTypeObject, R"({"B":2,"a":3,"b":1})"},
        JsonCase{"// lead\n{\"a\" : /* inner */ [ 1 , 2 ] }", Value::ValueTypeObject, R"({"a":[1,2]})"},
        JsonCase{"[[],{},[[]]]", Value::ValueTypeArray, "[[],{},[[]]]"},
        JsonCase{R"({"a":1)", Value::ValueTypeNull, "null"},
        JsonCase{"", Value::ValueTypeNull, "null"},
        JsonCase{"[1,]", Value::ValueTypeNull, "null"},
        JsonCase{"nan", Value::ValueTypeNull, "null"}));

TEST(ValueJsonTest, ExampleObjectIsWrittenExactly)
{
    Value object = Object();
    object["a"] = Value(1);
    Value list = Array();
    list[0] = Value(true);
    list[1] = Value("x");
    object["b"] = list;
    EXPECT_EQ("{\"a\":1,\"b\":[true,\"x\"]}", object.ToString());
    // A whole float keeps its decimals, so reading the text back gives a float again and not an
    // int.
    EXPECT_EQ("2.000000", Value(2.0f).ToString());
    std::string out = "prefix:";
    // WriteJson appends to the string, so text already collected there survives.
    Value::WriteJson(out, Value(3));
    EXPECT_EQ("prefix:3", out);
}

TEST(ValueJsonTest, EscapedTextRoundTripsInValueAndKey)
{
    // In memory this is four characters: a, backslash, quote, b. The writer puts a backslash
    // before each of the middle two, in the key as well as in the value.
    const std::string text = "a\\\"b";
    Value object = Object();
    object[text] = Value(text);
    const std::string written = object.ToString();
    EXPECT_EQ(R"({"a\\\"b":"a\\\"b"})", written);
    const Value back = Value::FromJson(written);
    EXPECT_EQ(text, back[text].AsString());
    const Value control(std::string("\x01\x1f z", 4));
    EXPECT_EQ("\"\\u0001\\u001f z\"", control.ToString());
    EXPECT_EQ(control.AsString(), Value::FromJson(control.ToString()).AsString());
}

TEST(ValueJsonTest, NonFiniteFloatsWriteValidJson)
{
    for (const float value : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
             -std::numeric_limits<float>::infinity()}) {
        Value object = Object();
        object["f"] = Value(value);
        // JSON has no spelling for NaN or infinity, and a bare nan would make the whole object
        // unreadable and so null. The writer puts a number there instead; the type survives the
        // round trip, the value does not.
        const Value back = Value::FromJson(object.ToString());
        ASSERT_EQ(Value::ValueTypeObject, back.GetType()) << object.ToString();
        EXPECT_EQ(Value::ValueTypeFloat, back["f"].GetType());
    }
}

TEST(ValueJsonTest, WriterIgnoresTheProcessLocale)
{
    // A locale with a decimal comma, when the system has one; the C locale otherwise.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // The second name is tried only if the first is not installed. If both fail the locale stays
    // as it was, and the test still checks the plain output.
    const bool haveComma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    const std::string written = Value(1.5f).ToString();
    // The locale belongs to the whole process, so it is restored before the check. The earlier
    // name was copied into a string because later setlocale calls may overwrite the buffer it came
    // from.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ("1.500000", written) << (haveComma ? "under a decimal-comma locale" : "");
}

// The depth limit lies somewhere between 900 and 2000 levels. Deeper text must be turned down as a
// null Value, without an exception and without using up the stack at 100000 levels.
TEST(ValueJsonTest, HostileNestingGivesNullWithoutThrowing)
{
    const struct {
        int depth;
        bool parses;
    } cases[] = {{100, true}, {900, true}, {2000, false}, {100000, false}};
    for (const auto& c : cases) {
        for (const char* open : {"[", "{\"k\":"}) {
            std::string text;
            for (int i = 0; i < c.depth; ++i)
                text += open;
            text += "1";
            for (int i = 0; i < c.depth; ++i)
                text += open[0] == '[' ? ']' : '}';
            Value value;
            EXPECT_NO_THROW(value = Value::FromJson(text));
            // The outermost level is an array or an object, so a null result can only mean that
            // the text was refused.
            EXPECT_EQ(c.parses, value.GetType() != Value::ValueTypeNull) << c.depth << open;
        }
    }
}

// Spaces after the number are valid JSON, so length alone decides. One byte over kMaxJsonBytes is
// refused, while exactly kMaxJsonBytes still parses as 1.
TEST(ValueJsonTest, TextBeyondTheSizeLimitIsRefused)
{
    std::string text(Value::kMaxJsonBytes + 1, ' ');
    text[0] = '1';
    EXPECT_EQ(Value::ValueTypeNull, Value::FromJson(text).GetType());
    text.resize(Value::kMaxJsonBytes);
    EXPECT_EQ(Value::ValueTypeInt, Value::FromJson(text).GetType());
}

} // namespace
} // namespace game
