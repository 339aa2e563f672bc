/*
 * Checks an index of element ends against a plain scan that looks for the same ends tag by tag.
 * ExpectSameAsTheScan builds the index once per text, then puts each start tag and bound to both
 * and demands the same answer and, where an end is found, the same two offsets. The tests feed it
 * a small nested text, a table of awkward texts and 3000 generated ones. The scan is thus the
 * reference; only the first test also states offsets of its own.
 */
#include "updater/XmlElementEnds.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using updater::CXmlElementEnds;
using updater::ScanElementEnd;

// True for a "<" that the reader takes as a start tag.
bool IsStartTag(const std::string& text, size_t at)
{
    // At the last character compare sees just "<", which differs from all three two-character
    // strings, so a lone "<" at the end counts as a start tag.
    return text[at] == '<' && text.compare(at, 2, "</") != 0 && text.compare(at, 2, "<?") != 0
           && text.compare(at, 2, "<!") != 0;
}

// For every start tag of the text and every bound the reader uses (the text's size and
// each end tag's start), the index answers what the tag-by-tag scan finds.
void ExpectSameAsTheScan(const std::string& text, size_t begin)
{
    const CXmlElementEnds ends(text, begin);
    std::vector<size_t> bounds{text.size()};
    for (size_t at = text.find("</"); at != std::string::npos; at = text.find("</", at + 1))
        bounds.push_back(at);
    for (size_t start = begin; start < text.size(); ++start) {
        if (!IsStartTag(text, start))
            continue;
        for (size_t end : bounds) {
            // An element cannot end before it starts, so such bounds are not asked about.
            if (end <= start)
                continue;
            size_t scanTag = 0, scanEnd = 0, indexTag = 0, indexEnd = 0;
            const bool scanned = ScanElementEnd(text, start, end, &scanTag, &scanEnd);
            ASSERT_EQ(ends.Find(start, end, &indexTag, &indexEnd), scanned)
                << "text \"" << text << "\" start " << start << " end " << end;
            if (scanned) {
                // The offsets are compared only on success; after a miss the test asks nothing of
                // them.
                ASSERT_EQ(indexTag, scanTag) << "text \"" << text << "\" start " << start << " end " << end;
                ASSERT_EQ(indexEnd, scanEnd) << "text \"" << text << "\" start " << start << " end " << end;
            }
        }
    }
}

TEST(XmlElementEnds, NestedElementsEndAtTheirOwnEndTags)
{
    const std::string text = "<r><a x=\"1\"><b/>t</a><c></c></r>";
    const CXmlElementEnds ends(text, 0);
    size_t tag = 0, end = 0;
    ASSERT_TRUE(ends.Find(0, text.size(), &tag, &end));
    EXPECT_EQ(text.substr(tag, end - tag), "</r>");
    EXPECT_EQ(end, text.size());
    // Offset 3 is the "<" of "<a", as "<r>" fills 0 to 2. The bound is where "</r>" starts, as for
    // a reader working inside r.
    ASSERT_TRUE(ends.Find(3, text.rfind("</r>"), &tag, &end));
    EXPECT_EQ(tag, text.find("</a>"));
    ExpectSameAsTheScan(text, 0);
}

TEST(XmlElementEnds, QuotedAngleBracketsAndUnendedTagsMatchTheScan)
{
    for (const char* text : {"<root><a/><b>t</b><c x=\">\"/><d/></root>", "<root><a v=\"1>2\" w=\"3\"></a></root>",
                             "<a v=\"<b><b>\"></a></b></b>", "<a><!-- </a> --></a>", "<a><![CDATA[</a>]]></a>",
                             "<a><?pi </a> ?><!D [>]></a>", "</x><a></b></c></d>", "<a><b x=\"", "<a></a",
                             "<a x=\"/\"/></a></q>"})
        ExpectSameAsTheScan(text, 0);
}

// Texts of pieces that make tags, quotes, comments and markup meet in every way.
TEST(XmlElementEnds, RandomTextsMatchTheScan)
{
    const std::vector<std::string> pieces = {"<a>", "</a>", "<b/>", "<c x=\">\"/>", "<d y=\"/\">", "\"", ">",
                                             "<", "/", "<!--", "-->", "<![CDATA[", "]]>", "<?p", "?>", "<!D",
                                             "[", "]", "x", " ", "</", "/>"};
    // The seed is fixed, so a text that fails comes up again on the next run.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<size_t> length(1, 24);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (size_t i = length(random); i > 0; --i)
            text += pieces[piece(random)];
        // Up to a third of the text is left out of the index, so it may begin in the middle of a
        // tag or a quote.
        const size_t begin = std::uniform_int_distribution<size_t>(0, text.size() / 3)(random);
        ExpectSameAsTheScan(text, begin);
        // An ASSERT in the helper leaves only the helper; without this check the rounds would go
        // on after a mismatch.
        if (HasFatalFailure())
            return;
    }
}

} // namespace
