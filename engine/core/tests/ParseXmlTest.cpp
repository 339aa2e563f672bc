/*
 * Drives the callback-based XML parser with small documents and compares what it reports. Parse
 * hands over the document with the static callbacks of CRecordingSink, which append each call to
 * one trace line, so a table row can state the expected order, depths and texts as a string. Two
 * tables feed parameterized tests: one for traces and results, one for the largest accepted sizes.
 * The single tests at the end cover the per-depth caller words, absent callbacks and the area
 * searched for an encoding.
 */
#include "engine/core/XmlParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zj::core::CXmlElementRecord;
using zj::core::ParseXml;

// Writes every callback with its depth into one line: S start, A attribute ("/u" when
// the document is UTF-8), D attributes done, T text, E end. Answers false at call
// number stopAt (counted from 1; 0 never).
struct CRecordingSink {
    std::string trace;
    int calls = 0;
    int stopAt = 0;

    bool Record(const std::string& entry)
    {
        trace += trace.empty() ? entry : " " + entry;
        // The entry is written before the stop check, so the call that stops the parse is still in
        // the trace. The count is at least 1 here, which is why a stopAt of 0 never matches.
        return ++calls != stopAt;
    }

    // The parser passes the caller's pointer through untyped, so it must be the sink given to
    // Parse.
    static CRecordingSink& Of(void* data) { return *static_cast<CRecordingSink*>(data); }

    static bool OnStart(void* data, CXmlElementRecord* records, int depth)
    {
        // The records are indexed by depth, so the entry at depth is the element being started.
        // Its name is taken with its length and needs no terminator.
        const CXmlElementRecord& record = records[depth];
        return Of(data).Record("S" + std::to_string(depth) + ":" + std::string(record.name, record.nameLength));
    }
    static bool OnAttribute(void* data, CXmlElementRecord*, int depth, const char* name, size_t nameLength,
                            const char* value, size_t valueLength, bool utf8)
    {
        return Of(data).Record("A" + std::to_string(depth) + ":" + std::string(name, nameLength) + "=" +
                               std::string(value, valueLength) + (utf8 ? "/u" : ""));
    }
    static bool OnAttributesDone(void* data, CXmlElementRecord*, int depth)
    {
        return Of(data).Record("D" + std::to_string(depth));
    }
    static bool OnEnd(void* data, CXmlElementRecord*, int depth)
    {
        return Of(data).Record("E" + std::to_string(depth));
    }
    static bool OnText(void* data, CXmlElementRecord*, int depth, const char* text, size_t length, bool utf8)
    {
        return Of(data).Record("T" + std::to_string(depth) + ":" + std::string(text, length) + (utf8 ? "/u" : ""));
    }
};

// Parses a copy of exactly the document's bytes, so that reading past the end shows under ASan.
int Parse(const std::string& document, CRecordingSink* sink)
{
    std::vector<char> bytes(document.begin(), document.end());
    // data() of an empty vector may be null. An empty string literal keeps this a case of zero
    // length, apart from the null pointer case tested below.
    const char* data = bytes.empty() ? "" : bytes.data();
    return ParseXml(data, bytes.size(), sink, CRecordingSink::OnStart, CRecordingSink::OnAttribute,
                    CRecordingSink::OnAttributesDone, CRecordingSink::OnEnd, CRecordingSink::OnText);
}

// Without an encoding the parser treats each byte as one character; the second declaration turns
// on stepping by UTF-8 sequences.
const std::string kDecl = "<?xml version=\"1.0\"?>";
const std::string kUtf8Decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

struct TraceCase {
    const char* name;
    std::string document;
    int result;
    std::string trace;
    int stopAt = 0;
};

// Lets GoogleTest print a failing row by its name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const TraceCase& c)
{
    return out << c.name;
}

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

std::vector<TraceCase> TraceCases()
{
    // The raw text has 150 + 10 * 10 + 40 = 290 characters and decodes to 150 + 10 * 2 + 40 = 210,
    // so references are resolved in the middle of a long value.
    const std::string longRaw = Repeat("x", 150) + Repeat("&amp;&#65;", 10) + Repeat("y", 40);
    const std::string longDecoded = Repeat("x", 150) + Repeat("&A", 10) + Repeat("y", 40);
    // A result of 0 means malformed or cut-off input, and the calls made before the error remain
    // in the trace. A stop asked for by a callback still gives 1, and so does input that ends
    // between tags with elements open. Text is reported at the closing tag, and just for an
    // element without a child or comment. In the UTF-8 row with byte C3, that byte opens a
    // two-byte sequence, so the quote after it is stepped over and the value runs on to the next
    // quote.
    return {
        {"NoCloseAtAll", "<?xml version", 0, ""},
        {"FirstTagWithoutXml", "<root a=\"1\"/>", 0, ""},
        {"EmptyInput", "", 0, ""},
        {"LowerUtf8SetsFlag", kUtf8Decl + "<a v=\"1\"/>", 1, "S0:a A0:v=1/u D0 E0"},
        {"UpperUtf8SetsFlag", "<?xml encoding='UTF-8'?><a v=\"1\"/>", 1, "S0:a A0:v=1/u D0 E0"},
        {"Utf8ValueStepsBySequences", kUtf8Decl + "<a v=\"\xC3\"x\"/>", 1, "S0:a A0:v=\xC3\"x/u D0 E0"},
        {"OtherwiseEveryByteIsACharacter", kDecl + "<a v=\"\xC3\"/>", 1, "S0:a A0:v=\xC3 D0 E0"},
        {"EmptyElementWithBothQuotes", kDecl + "<e a='1' b=\"2\"/><f/>", 1, "S0:e A0:a=1 A0:b=2 D0 E0 S0:f D0 E0"},
        {"OtherQuoteInsideValue", kDecl + "<e a='say \"hi\"' b=\"it's\"/>", 1,
         "S0:e A0:a=say \"hi\" A0:b=it's D0 E0"},
        {"TextWithReference", kDecl + "<t>b&amp;c</t>", 1, "S0:t D0 T0:b&c E0"},
        {"EmptyText", kDecl + "<t></t>", 1, "S0:t D0 T0: E0"},
        {"ChildSuppressesText", kDecl + "<t>x<c/>y</t>", 1, "S0:t D0 S1:c D1 E1 E0"},
        {"CommentSuppressesText", kDecl + "<t>x<!-- <c/> -->y</t>", 1, "S0:t D0 E0"},
        {"NestedTextsAtTheirDepths", kDecl + "<a><b>1</b></a>", 1, "S0:a D0 S1:b D1 T1:1 E1 E0"},
        {"DecimalAndHexReferences", kDecl + "<t v=\"&#65;&#x41;\">&#65;&#x41;</t>", 1,
         "S0:t A0:v=AA D0 T0:AA E0"},
        {"FiveNamedReferences", kDecl + "<t>&lt;&gt;&amp;&quot;&apos;</t>", 1, "S0:t D0 T0:<>&\"' E0"},
        {"OtherNumericFormsUnchanged", kDecl + "<t>&#123;&#x4a;&#x;&#;&x41;&#x41&copy;</t>", 1,
         "S0:t D0 T0:&#123;&#x4a;&#x;&#;&x41;&#x41&copy; E0"},
        {"LongValueWithReferences", kDecl + "<t v=\"" + longRaw + "\">" + longRaw + "</t>", 1,
         "S0:t A0:v=" + longDecoded + " D0 T0:" + longDecoded + " E0"},
        {"UnterminatedComment", kDecl + "<a><!-- x -- ", 0, "S0:a D0"},
        {"EndInsideStartTagName", kDecl + "<abc", 0, ""},
        {"EndBeforeName", kDecl + "< ", 0, ""},
        {"EndInsideStartTagAttributes", kDecl + "<a b=\"1\" ", 0, "S0:a A0:b=1"},
        {"EndBeforeValueQuote", kDecl + "<a b=", 0, "S0:a"},
        {"EndInsideValue", kDecl + "<a b=\"1", 0, "S0:a"},
        {"Utf8SequencePassesTheEnd", kUtf8Decl + "<a b=\"\xF0\">", 0, "S0:a"},
        {"TagEndsInNeither", kDecl + "<a b=\"1\" /x>", 0, "S0:a A0:b=1 D0"},
        {"SlashAtTheEnd", kDecl + "<a /", 0, "S0:a D0"},
        {"StopAtStart", kDecl + "<a b=\"1\"><c/></a>", 1, "S0:a", 1},
        {"StopAtAttribute", kDecl + "<a b=\"1\" c=\"2\"><c/></a>", 1, "S0:a A0:b=1", 2},
        {"StopAtAttributesDone", kDecl + "<a b=\"1\"><c/></a>", 1, "S0:a A0:b=1 D0", 3},
        {"StopAtText", kDecl + "<a>x</a><b/>", 1, "S0:a D0 T0:x", 3},
        {"StopAtEnd", kDecl + "<a/><b/>", 1, "S0:a D0 E0", 3},
        {"EndsWithElementsOpen", kDecl + "<a><b>", 1, "S0:a D0 S1:b D1"},
        {"EmptyClosingNameOnlyLowersDepth", kDecl + "<a><b>x</><c/>", 1, "S0:a D0 S1:b D1 S1:c D1 E1"},
        {"ClosingTagAtDepthZeroIgnored", kDecl + "</x></><a/>", 1, "S0:a D0 E0"},
        {"ClosingNameNotCompared", kDecl + "<a></b>", 1, "S0:a D0 T0: E0"},
        {"SpacesAndOddBytesBeforeName", kDecl + "< ?-name/>", 1, "S0:name D0 E0"},
        {"BytesOutsideMarkupSkipped", kDecl + "junk > text<a/>more", 1, "S0:a D0 E0"},
    };
}

class ParseXmlTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P(ParseXmlTrace, GivesTheExpectedCallsAndResult)
{
    const TraceCase& c = GetParam();
    CRecordingSink sink;
    // Set before parsing, because the sink compares it with the running call count on each
    // callback.
    sink.stopAt = c.stopAt;
    EXPECT_EQ(Parse(c.document, &sink), c.result);
    EXPECT_EQ(sink.trace, c.trace);
}

// The row name becomes the suffix of the test name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Documents, ParseXmlTrace, ::testing::ValuesIn(TraceCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct LimitCase {
    const char* name;
    std::string document;
    int result;
};

std::ostream& operator<<(std::ostream& out, const LimitCase& c)
{
    return out << c.name;
}

// Opens levels - 1 elements and puts the leaf inside them, so the leaf is at depth levels - 1: for
// 64 that is 63. The outer elements stay open, which the parser accepts at the end of input. Needs
// at least one level.
std::string Nested(int levels)
{
    return kDecl + Repeat("<e>", levels - 1) + "<leaf/>";
}

std::vector<LimitCase> LimitCases()
{
    // 87 characters is the longest name accepted, for elements and attributes alike; one more
    // makes the parse fail.
    const std::string name87(87, 'n');
    const std::string name88(88, 'n');
    // With 250 spaces after the two opening bytes, "xml" fills offsets 252 to 254 and is found.
    // With 253 it starts at offset 255 and the document is refused.
    const std::string pad253(253, ' ');
    return {
        {"SixtyFourLevels", Nested(64), 1},
        {"SixtyFiveLevels", Nested(65), 0},
        {"ElementName87", kDecl + "<" + name87 + "/>", 1},
        {"ElementName88", kDecl + "<" + name88 + "/>", 0},
        {"AttributeName87", kDecl + "<a " + name87 + "=\"1\"/>", 1},
        {"AttributeName88", kDecl + "<a " + name88 + "=\"1\"/>", 0},
        // "<?" + 253 bytes + "xml": the declaration's bytes 255 and on are not examined.
        {"XmlEndsAtByte255", "<?" + std::string(250, ' ') + "xml>" + "<a/>", 1},
        {"XmlEndsAtByte256", "<?" + pad253 + "xml>" + "<a/>", 0},
    };
}

class ParseXmlLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ParseXmlLimit, IsHeldOrRefused)
{
    // Only the result matters here; the sink is passed so that the callbacks run as usual.
    CRecordingSink sink;
    EXPECT_EQ(Parse(GetParam().document, &sink), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Limits, ParseXmlLimit, ::testing::ValuesIn(LimitCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseXml, DeepestLevelIsReportedAtDepth63)
{
    CRecordingSink sink;
    ASSERT_EQ(Parse(Nested(64), &sink), 1);
    // Depth counts from 0, so the 64th level is 63.
    EXPECT_NE(sink.trace.find("S63:leaf D63 E63"), std::string::npos);
}

TEST(ParseXml, EncodingPastTheDeclarationAreaIsNotSeen)
{
    CRecordingSink sink;
    // Five bytes and 250 spaces put "utf-8" at offset 255, just past the searched area. The parse
    // succeeds without the UTF-8 flag, and C3 counts as a character of its own, leaving the quote
    // after it to end the value.
    const std::string document = "<?xml" + std::string(250, ' ') + "utf-8?><a v=\"\xC3\"/>";
    ASSERT_EQ(Parse(document, &sink), 1);
    EXPECT_EQ(sink.trace, "S0:a A0:v=\xC3 D0 E0");
}

TEST(ParseXml, CallerWordsStartAtZeroAndStayWithTheirDepth)
{
    struct Words {
        std::vector<uintptr_t> atEnd;
    } words;
    // The parser takes plain function pointers, so the lambdas capture nothing and reach the list
    // through the data pointer.
    const auto onStart = [](void*, CXmlElementRecord* records, int depth) {
        // Elements b and c both use the record at depth 1. The zero seen when c starts shows that
        // the word left by b was cleared.
        EXPECT_EQ(records[depth].user[0], 0u);
        records[depth].user[0] = static_cast<uintptr_t>(100 + depth);
        return true;
    };
    const auto onEnd = [](void* data, CXmlElementRecord* records, int depth) {
        static_cast<Words*>(data)->atEnd.push_back(records[depth].user[0]);
        return true;
    };
    const std::string document = kDecl + "<a><b/><c></c></a><d/>";
    EXPECT_EQ(ParseXml(document.data(), document.size(), &words, onStart, nullptr, nullptr, onEnd, nullptr), 1);
    // Ends arrive in the order b, c, a, d, at depths 1, 1, 0, 0. The 100 of a survives its two
    // children.
    EXPECT_EQ(words.atEnd, (std::vector<uintptr_t>{101, 101, 100, 100}));
}

TEST(ParseXml, AbsentCallbacksStillParse)
{
    const std::string document = kDecl + "<a b=\"&amp;\">t<c/></a>";
    EXPECT_EQ(ParseXml(document.data(), document.size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    // A null document is refused even though the length given is not zero.
    EXPECT_EQ(ParseXml(nullptr, 10, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

} // namespace
