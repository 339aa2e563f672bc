/*
 * Exercises the XML reader and writer that holds the updater's configuration: loading from files
 * or text, the element tree, and saving in one fixed layout. Load builds the tree and returns 1
 * even for bad input, so the tests read Status for the outcome: 0 for a clean read, 1 when the
 * declaration or the document element is missing, 2 when an element has no end. Names and texts
 * are stored escaped and decoded on request. Many tests save the document and compare the whole
 * file, which pins line breaks, tabs and the order of items.
 */
#include "updater/TextConversion.h"
#include "updater/XmlDocument.h"

#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::os::test::CTestFolder;
using platform::os::test::ReadText;
using platform::os::test::WriteText;
using updater::XmlDocument;
using updater::XmlElement;

// Saving writes this line whatever declaration was read. The declaration held in memory begins
// with a byte order mark, which the saved text is compared without.
const std::string kDeclarationLine = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n";

// Each level adds one tab, and a text stands on its own line one level deeper than its element.
const std::string kConfiguration = kDeclarationLine
                                   + "<root>\r\n"
                                     "\t<abc_17>\r\n"
                                     "\t\t1.4.2\r\n"
                                     "\t</abc_17>\r\n"
                                     "</root>\r\n";

std::string SavedText(XmlDocument& document, const CTestFolder& folder)
{
    const std::string path = folder / "saved.xml";
    // EXPECT is used because ASSERT needs a function that returns void; after a failed save the
    // caller still goes on to compare the text.
    EXPECT_EQ(document.Save(path), 1);
    return ReadText(path);
}

std::vector<std::string> ContentTexts(const XmlElement& element)
{
    std::vector<std::string> texts;
    for (const auto& content : element.Contents())
        texts.push_back(content.RawText());
    return texts;
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list, because the loop then sees a null item
    // at once.
    while (const dirent* item = dir != nullptr ? readdir(dir) : nullptr) {
        if (std::string(item->d_name) != "." && std::string(item->d_name) != "..")
            names.push_back(item->d_name);
    }
    if (dir != nullptr)
        closedir(dir);
    return names;
}

TEST(XmlDocument, MissingFileGivesTheDefaultDocumentAndKeepsThePath)
{
    CTestFolder folder;
    XmlDocument document;
    // A missing file is no error: the load returns 1 with status 0, and the path is kept so that a
    // plain Save can create the file.
    EXPECT_EQ(document.Load(folder / "up_abc.bin"), 1);
    EXPECT_EQ(document.Status(), 0);
    ASSERT_NE(document.DocumentElement(), nullptr);
    EXPECT_EQ(document.DocumentElement()->RawName(), "root");
    EXPECT_EQ(document.Save(), 1);
    EXPECT_EQ(ReadText(folder / "up_abc.bin"), kDeclarationLine + "<root/>\r\n");
    EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"up_abc.bin"})); // no temporary left
}

TEST(XmlDocument, ConfigurationIsSavedAsSixLinesAndReadBackTheSame)
{
    CTestFolder folder;
    const std::string path = folder / "up_abc.bin";
    {
        XmlDocument document;
        document.Load(path);
        XmlElement* root = document.DocumentElement();
        // Passing the parent here only sets the link back to it. The element joins the tree when
        // AppendChild takes ownership, so it is filled in before the move.
        auto key = std::make_unique<XmlElement>(root);
        key->SetName("abc_17");
        EXPECT_EQ(key->AddContent("1.4.2", 0), 1);
        root->AppendChild(std::move(key));
        ASSERT_EQ(document.Save(), 1);
    }
    EXPECT_EQ(ReadText(path), kConfiguration);
    XmlDocument again;
    again.Load(path);
    EXPECT_EQ(again.Status(), 0);
    ASSERT_EQ(again.DocumentElement()->ChildCount(), 1u);
    const XmlElement& key = again.DocumentElement()->Child(0);
    EXPECT_EQ(key.RawName(), "abc_17");
    EXPECT_EQ(key.Parent(), again.DocumentElement());
    // The line breaks and tabs added by the save are trimmed off again. Otherwise each round of
    // loading and saving would make the text longer.
    EXPECT_EQ(ContentTexts(key), (std::vector<std::string>{"1.4.2"}));
    EXPECT_EQ(again.Save(), 1);
    EXPECT_EQ(ReadText(path), kConfiguration);
}

TEST(XmlDocument, WidePathIsRememberedForSaving)
{
    CTestFolder folder;
    const std::u16string path = updater::AcpTextToWide(folder / "k\xC3\xB6ln.xml");
    XmlDocument document;
    document.Load(path);
    EXPECT_TRUE(document.IsWidePath());
    EXPECT_EQ(document.Save(), 1);
    EXPECT_EQ(ReadText(folder / "k\xC3\xB6ln.xml"), kDeclarationLine + "<root/>\r\n");
}

TEST(XmlDocument, Utf16LittleEndianFileBecomesUtf8)
{
    CTestFolder folder;
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><root><k>\xC3\xA9</k></root>";
    // The mark FF FE announces little-endian text, so each unit follows with its low byte first:
    // "<" becomes 3C 00 and the accented letter E9 00.
    std::string utf16 = "\xFF\xFE";
    for (const char16_t unit : updater::AcpTextToWide(text)) {
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    WriteText(folder / "wide.xml", utf16);
    XmlDocument document;
    document.Load(folder / "wide.xml");
    EXPECT_EQ(document.Status(), 0);
    // Only the bytes are converted; the declaration still says UTF-16 in memory, and the save
    // below replaces it with the UTF-8 line.
    EXPECT_EQ(document.Header().Declaration(), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
    ASSERT_EQ(document.DocumentElement()->ChildCount(), 1u);
    EXPECT_EQ(ContentTexts(document.DocumentElement()->Child(0)), (std::vector<std::string>{"\xC3\xA9"}));
    EXPECT_EQ(SavedText(document, folder), kDeclarationLine + "<root>\r\n\t<k>\r\n\t\t\xC3\xA9\r\n\t</k>\r\n</root>\r\n");
}

TEST(XmlDocument, OtherUtf16FormsAreNotConverted)
{
    CTestFolder folder;
    // The lengths are given because the literals contain zero bytes. Nine characters of two bytes
    // make 18, and the big-endian file has two more for its mark.
    WriteText(folder / "be.xml", std::string("\xFE\xFF\0<\0?\0x\0?\0>\0<\0r\0/\0>", 20));
    WriteText(folder / "le.xml", std::string("<\0?\0x\0?\0>\0<\0r\0/\0>\0", 18));
    for (const char* name : {"be.xml", "le.xml"}) {
        XmlDocument document;
        document.Load(folder / name);
        EXPECT_NE(document.Status(), 0) << name;
        EXPECT_FALSE(document.HasPath()) << name; // no declaration was found
    }
}

TEST(XmlDocument, TextWithoutDeclarationDropsThePath)
{
    CTestFolder folder;
    WriteText(folder / "plain.xml", "<root><a/></root>");
    XmlDocument document;
    document.Load(folder / "plain.xml");
    // Status 1 reports the missing declaration, yet the elements are still read. With the path
    // dropped, the plain Save at the end has no target and returns 0, so the source file is not
    // overwritten.
    EXPECT_EQ(document.Status(), 1);
    EXPECT_FALSE(document.HasPath());
    EXPECT_EQ(document.Header().Declaration(), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>");
    EXPECT_EQ(document.DocumentElement()->ChildCount(), 1u);
    EXPECT_EQ(document.Save(), 0);
}

TEST(XmlDocument, TextWithoutElementGivesAnEmptyRoot)
{
    // Both texts have a declaration, so status 1 here comes from the missing element. A caller
    // still gets a usable root instead of null.
    for (const char* text : {"<?xml version=\"1.0\"?>  just text ", "<?xml?><!-- only a comment -->"}) {
        XmlDocument document;
        document.Load(text, updater::kXmlSourceText);
        EXPECT_EQ(document.Status(), 1) << text;
        ASSERT_NE(document.DocumentElement(), nullptr);
        EXPECT_EQ(document.DocumentElement()->RawName(), "root");
        EXPECT_TRUE(document.DocumentElement()->IsEmpty());
    }
}

TEST(XmlDocument, EmptyTextAndUnknownKindsGiveTheDefaultDocument)
{
    XmlDocument empty;
    EXPECT_EQ(empty.Load("", updater::kXmlSourceText), 1);
    EXPECT_EQ(empty.DocumentElement()->RawName(), "root");
    XmlDocument unknown;
    // The source kind 5 is not known, so the text is ignored: the element is "root" and not "a".
    EXPECT_EQ(unknown.Load("<a/>", 5), 1);
    EXPECT_EQ(unknown.DocumentElement()->RawName(), "root");
    EXPECT_FALSE(unknown.HasPath());
}

TEST(XmlDocument, OnlyTheUtf8FileTargetExists)
{
    CTestFolder folder;
    XmlDocument document;
    document.Load(folder / "x.xml");
    EXPECT_EQ(document.Save(folder / "t1.xml", 1, 1), 0);
    EXPECT_EQ(document.Save(folder / "r0.xml", 0, 0), 0);
    // Both refusals must come before a file is created. The list also shows that loading the
    // absent x.xml created nothing.
    EXPECT_TRUE(FolderNames(folder.Path()).empty());
}

TEST(XmlDocument, SaveIntoMissingFolderFails)
{
    CTestFolder folder;
    XmlDocument document;
    document.Load(folder / "x.xml");
    // Saving does not create missing parent folders.
    EXPECT_EQ(document.Save(folder / "no/such.xml"), 0);
}

TEST(XmlDocument, SaveOnClearWritesFirst)
{
    CTestFolder folder;
    {
        XmlDocument document;
        document.Load(folder / "clear.xml");
        document.SetSaveOnClear(true);
        document.DocumentElement()->SetName("kept");
        // Clear has to write before it lets go of the path and the tree, since the save needs
        // both. Afterwards the document has no element at all, not a default one.
        document.Clear();
        EXPECT_FALSE(document.HasPath());
        EXPECT_EQ(document.DocumentElement(), nullptr);
    }
    EXPECT_EQ(ReadText(folder / "clear.xml"), kDeclarationLine + "<kept/>\r\n");
    {
        XmlDocument document;
        document.Load(folder / "off.xml");
    }
    // Without the flag, dropping the document writes nothing, so there is no text to read.
    EXPECT_TRUE(ReadText(folder / "off.xml").empty());
}

TEST(XmlDocument, HeaderCommentsStandBeforeAndAfterTheDocumentElement)
{
    CTestFolder folder;
    XmlDocument document;
    // Outside the document element only comments survive. The loose text, the CDATA section and
    // the second element are dropped without changing the status.
    document.Load("<?xml?>\n<!--pre--><root/>text<!--post--><![CDATA[skipped]]><other/>", updater::kXmlSourceText);
    EXPECT_EQ(document.Status(), 0);
    EXPECT_EQ(SavedText(document, folder), kDeclarationLine + "<!--pre-->\r\n<root/>\r\n<!--post-->\r\n");
}

TEST(XmlDocument, InstructionsAndTypeDeclarationsAreSkipped)
{
    XmlDocument document;
    // The entity value contains a ">", so the type declaration must be skipped up to its real end;
    // stopping at the first ">" would leave its tail to be read as content.
    document.Load("<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY e \"v>\">]><?pi x?><root><?in x?><a/></root>",
                  updater::kXmlSourceText);
    EXPECT_EQ(document.Status(), 0);
    ASSERT_EQ(document.DocumentElement()->RawName(), "root");
    ASSERT_EQ(document.DocumentElement()->ChildCount(), 1u);
    EXPECT_EQ(document.DocumentElement()->Child(0).RawName(), "a");
}

XmlDocument* Parse(XmlDocument* document, const std::string& body)
{
    // The short declaration keeps a body without one from giving status 1, so the status tells
    // about the body alone.
    document->Load("<?xml?>" + body, updater::kXmlSourceText);
    return document;
}

TEST(XmlContents, TextIsTrimmed)
{
    XmlDocument document;
    // Only the ends are trimmed; the two blanks between the words stay.
    Parse(&document, "<a> \t\r\n x  y \n</a>");
    EXPECT_EQ(ContentTexts(*document.DocumentElement()), (std::vector<std::string>{"x  y"}));
}

TEST(XmlContents, PositionsPlaceTextAmongChildren)
{
    CTestFolder folder;
    XmlDocument document;
    Parse(&document, "<a>x<b/>y</a>");
    const XmlElement& a = *document.DocumentElement();
    ASSERT_EQ(a.Contents().size(), 2u);
    // A position is the number of child elements that stand before the text: "x" precedes the
    // child and gets 0, "y" follows it and gets 1.
    EXPECT_EQ(a.Contents()[0].Position(), 0);
    EXPECT_EQ(a.Contents()[1].Position(), 1);
    EXPECT_EQ(SavedText(document, folder), kDeclarationLine + "<a>\r\n\tx\r\n\t<b/>\r\n\ty\r\n</a>\r\n");
}

TEST(XmlContents, ItemsBeforeAChildAndAfterTheLast)
{
    CTestFolder folder;
    XmlDocument document;
    Parse(&document, "<a><![CDATA[c1]]>t1<!--m1--><b/>t2<![CDATA[c2]]><!--m2--></a>");
    // The order of reading is not kept among items at one position. Before a child they are
    // written as comment, text, CDATA, but after the last child as comment, CDATA, text. So c1,
    // t1, m1 comes out as m1, t1, c1, and t2, c2, m2 as m2, c2, t2.
    EXPECT_EQ(SavedText(document, folder), kDeclarationLine
                                               + "<a>\r\n"
                                                 "\t<!--m1-->\r\n\tt1\r\n\t<![CDATA[c1]]>\r\n"
                                                 "\t<b/>\r\n"
                                                 "\t<!--m2-->\r\n\t<![CDATA[c2]]>\r\n\tt2\r\n"
                                                 "</a>\r\n");
}

TEST(XmlContents, StoredTextsAreWrittenAsRead)
{
    CTestFolder folder;
    XmlDocument document;
    // Texts that were read are already escaped and must not be escaped again on saving, or "&lt;"
    // would turn into "&amp;lt;". Comments are kept as plain text.
    Parse(&document, "<a k=\"&lt;1&gt;\">x &amp; y<!-- <c> --></a>");
    const XmlElement& a = *document.DocumentElement();
    EXPECT_EQ(a.Attributes()[0].RawValue(), "&lt;1&gt;");
    EXPECT_EQ(a.Attributes()[0].DecodedValue(), "<1>");
    EXPECT_EQ(a.Contents()[0].DecodedText(), "x & y");
    EXPECT_EQ(SavedText(document, folder),
              kDeclarationLine + "<a k=\"&lt;1&gt;\">\r\n\t<!-- <c> -->\r\n\tx &amp; y\r\n</a>\r\n");
}

TEST(XmlContents, AddAndClearContents)
{
    XmlElement element;
    element.AddAttribute("value", "1");
    element.AppendChild(std::make_unique<XmlElement>(nullptr, "<child/>"));
    // AddContent takes plain text, escapes it for storage and returns the number of contents,
    // hence 1 and then 2.
    EXPECT_EQ(element.AddContent("a<b", 1), 1);
    EXPECT_EQ(element.AddContent("c", 1), 2);
    EXPECT_EQ(element.Contents()[0].RawText(), "a&lt;b");
    EXPECT_EQ(element.Contents()[0].DecodedText(), "a<b");
    element.ClearContents();
    EXPECT_TRUE(element.Contents().empty());
    EXPECT_EQ(element.Attributes().size(), 1u);
    EXPECT_EQ(element.ChildCount(), 1u);
    // The child was built with a null parent, so AppendChild must have set the link.
    EXPECT_EQ(element.Child(0).Parent(), &element);
}

TEST(XmlStartTag, WithoutTextTheElementIsRoot)
{
    const XmlElement element;
    EXPECT_EQ(element.RawName(), "root");
    EXPECT_TRUE(element.Attributes().empty());
    EXPECT_EQ(element.Parent(), nullptr);
}

TEST(XmlStartTag, ConstructionDoesNotAppendToTheParent)
{
    XmlElement parent;
    const XmlElement child(&parent, "<c>");
    EXPECT_EQ(child.Parent(), &parent);
    EXPECT_EQ(parent.ChildCount(), 0u);
}

TEST(XmlStartTag, NameIsStoredEscaped)
{
    // The constructor escapes a name but does not judge it, whereas SetName refuses "a&b".
    XmlElement element(nullptr, "<a&b x=\"1\">");
    EXPECT_EQ(element.RawName(), "a&amp;b");
    EXPECT_EQ(element.DecodedName(), "a&b");
}

struct XmlNameCase {
    std::string name;
    bool valid;
};

void PrintTo(const XmlNameCase& c, std::ostream* out)
{
    *out << '"' << c.name << '"';
}

class XmlNames : public ::testing::TestWithParam<XmlNameCase> {};

// Only names the document can be read back with are taken.
TEST_P(XmlNames, AreTakenOrRefusedWhenSet)
{
    XmlElement element(nullptr, "<old/>");
    EXPECT_EQ(element.SetName(GetParam().name), GetParam().valid);
    // A refused name must change nothing: the old name stays and no attribute is added.
    EXPECT_EQ(element.RawName(), GetParam().valid ? GetParam().name : "old");
    EXPECT_EQ(element.AddAttribute(GetParam().name, "v"), GetParam().valid);
    EXPECT_EQ(element.Attributes().size(), GetParam().valid ? 1u : 0u);
}

// The name with a zero byte needs its length of 3, or the literal would end after "a" and be
// valid. The byte FF cannot occur in UTF-8, so the last name is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Table, XmlNames,
    ::testing::Values(XmlNameCase{"abc_17", true}, XmlNameCase{"_x", true}, XmlNameCase{"a:b", true},
                      XmlNameCase{"x-1.2", true}, XmlNameCase{"\xC3\xA9t\xC3\xA9", true}, XmlNameCase{"", false},
                      XmlNameCase{"1abc", false}, XmlNameCase{"-x", false}, XmlNameCase{".x", false}, XmlNameCase{"a b", false},
                      XmlNameCase{"a\"b", false}, XmlNameCase{"k<1>", false}, XmlNameCase{"a&b", false}, XmlNameCase{"a/b", false},
                      XmlNameCase{"a=b", false}, XmlNameCase{std::string("a\0b", 3), false}, XmlNameCase{"a\xFF", false}));

TEST(XmlSave, NameReadFromAFileThatCannotBeWrittenBackFailsTheSave)
{
    CTestFolder folder;
    // Reading accepts such names, so the check falls to the save. It must fail before the target
    // is touched, which the old text "kept" proves.
    for (const char* text : {"<root><a=b>1</a=b></root>", "<root><k a<b=\"1\"/></root>"}) {
        XmlDocument document;
        document.Load(text, updater::kXmlSourceText);
        WriteText(folder / "kept.xml", "kept");
        EXPECT_EQ(document.Save(folder / "kept.xml"), 0) << text;
        EXPECT_EQ(ReadText(folder / "kept.xml"), "kept") << text;
    }
    XmlDocument spaced;
    // The blank before "=" is read as part of the attribute name, yet this must not block the
    // save, and the value has to survive the round trip.
    spaced.Load("<root><k a =\"1\"/></root>", updater::kXmlSourceText);
    ASSERT_EQ(spaced.Save(folder / "spaced.xml"), 1);
    XmlDocument back;
    back.Load(folder / "spaced.xml");
    ASSERT_NE(back.DocumentElement(), nullptr);
    ASSERT_EQ(back.DocumentElement()->ChildCount(), 1u);
    EXPECT_EQ(back.DocumentElement()->Child(0).Attributes().at(0).DecodedValue(), "1");
}

// The expected attributes are pairs of raw name and raw value in the order of the tag.
struct AttributeCase {
    const char* tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    const char* name;
};

void PrintTo(const AttributeCase& c, std::ostream* out)
{
    *out << c.tag;
}

class XmlStartTagAttributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(XmlStartTagAttributes, ReadsNameAndAttributes)
{
    const XmlElement element(nullptr, GetParam().tag);
    EXPECT_EQ(element.RawName(), GetParam().name);
    std::vector<std::pair<std::string, std::string>> attributes;
    for (const auto& attribute : element.Attributes())
        attributes.emplace_back(attribute.RawName(), attribute.RawValue());
    EXPECT_EQ(attributes, GetParam().attributes);
}

// A blank or a tab ends the element name, but a line feed does not, so in the fourth case the name
// runs on to the quote and swallows "x=". Attributes need no gap between them, and one without a
// quoted value is left out.
INSTANTIATE_TEST_SUITE_P(
    Table, XmlStartTagAttributes,
    ::testing::Values(AttributeCase{"<e a=\"1\"/>", {{"a", "1"}}, "e"},
                      AttributeCase{"<e x =\"1\">", {{"x ", "1"}}, "e"},   // spaces before "=" belong to the name
                      AttributeCase{"<e x='1'/>", {}, "e"},               // single quotes delimit nothing
                      AttributeCase{"<e\nx=\"1\">", {}, "e\nx="},         // a line break does not end the name
                      AttributeCase{"<e a=\"1\"b=\"2\">", {{"a", "1"}, {"b", "2"}}, "e"},
                      AttributeCase{"<e a=\"1>", {}, "e"},                // an unfinished value is dropped
                      AttributeCase{"<e\ta=\"\" >", {{"a", ""}}, "e"}, AttributeCase{"<e/>", {}, "e"},
                      AttributeCase{"<e a>", {}, "e"}));

TEST(XmlStartTag, GreaterThanInAValueCutsTheTag)
{
    // The tag ends at the first ">", even between quotes. That leaves v without a closing quote,
    // so it is dropped, and the rest up to the end tag becomes text.
    XmlDocument document;
    Parse(&document, "<root><a v=\"1>2\" w=\"3\"></a></root>");
    ASSERT_EQ(document.DocumentElement()->ChildCount(), 1u);
    const XmlElement& a = document.DocumentElement()->Child(0);
    EXPECT_TRUE(a.Attributes().empty());
    EXPECT_EQ(ContentTexts(a), (std::vector<std::string>{"2\" w=\"3\">"}));
}

TEST(XmlFind, ValueAttributeIsMatchedExactlyAndDecodedKeepsTheSpace)
{
    // The result is an index or -1. "Value" at index 0 differs in case and is passed over, so the
    // match is at 1. Unlike element text, the value keeps its leading blank.
    const XmlElement element(nullptr, "<k Value=\"no\" value=\" 7\"/>");
    ASSERT_EQ(element.FindValueAttribute(), 1);
    EXPECT_EQ(element.Attributes()[1].DecodedValue(), " 7");
    EXPECT_EQ(XmlElement(nullptr, "<k Value=\"x\" values=\"y\"/>").FindValueAttribute(), -1);
}

TEST(XmlFind, ChildIsFoundByDecodedName)
{
    XmlDocument document;
    Parse(&document, "<root><a/><b n=\"1\"/><b n=\"2\"/></root>");
    const XmlElement& root = *document.DocumentElement();
    // Of two children with the same name the first is returned.
    EXPECT_EQ(root.FindChild("b"), 1);
    EXPECT_EQ(root.FindChild("B"), -1);
    EXPECT_EQ(root.FindChild("c"), -1);
    XmlElement parent;
    // The name is stored as "x&amp;y", so a search on the raw name would miss it.
    parent.AppendChild(std::make_unique<XmlElement>(nullptr, "<x&y/>"));
    EXPECT_EQ(parent.FindChild("x&y"), 0);
}

TEST(XmlMalformed, UnterminatedInnerElementKeepsTheSiblingsBeforeIt)
{
    XmlDocument document;
    // The start tag of c is cut at the ">" in its value, so c is open and never gets an end tag.
    // It is dropped together with d, which was read inside it.
    Parse(&document, "<root><a/><b>t</b><c x=\">\"/><d/></root>");
    EXPECT_EQ(document.Status(), 2);
    const XmlElement* root = document.DocumentElement();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->ChildCount(), 2u);
    EXPECT_EQ(root->Child(0).RawName(), "a");
    EXPECT_EQ(root->Child(1).RawName(), "b");
}

TEST(XmlMalformed, UnterminatedDocumentElementLeavesNone)
{
    XmlDocument document;
    // The end tag of the document element is missing, so nothing is kept. After status 2 a caller
    // must be ready for a null element.
    Parse(&document, "<root><a>text</a>");
    EXPECT_EQ(document.Status(), 2);
    EXPECT_EQ(document.DocumentElement(), nullptr);
}

std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

int Depth(const XmlElement* element)
{
    int depth = 0;
    // Following the first child is enough for the chains that Nested builds; a null element gives
    // 0.
    for (; element != nullptr; element = element->ChildCount() > 0 ? &element->Child(0) : nullptr)
        ++depth;
    return depth;
}

TEST(XmlMalformed, NestingUpToTheBoundIsRead)
{
    XmlDocument document;
    // The bound counts the document element, so 256 levels are the most that are read in full.
    Parse(&document, Nested(256));
    EXPECT_EQ(document.Status(), 0);
    EXPECT_EQ(Depth(document.DocumentElement()), 256);
}

TEST(XmlMalformed, NestingPastTheBoundCountsAsAnElementWithoutEnd)
{
    XmlDocument document;
    // Level 257 is treated as an element without end: it is dropped with status 2, while the 256
    // levels around it stay.
    Parse(&document, Nested(100000));
    EXPECT_EQ(document.Status(), 2);
    EXPECT_EQ(Depth(document.DocumentElement()), 256);
}

class XmlTruncated : public ::testing::TestWithParam<std::string> {};

// Every input is loaded from its own buffer, so AddressSanitizer sees a read past it.
TEST_P(XmlTruncated, LoadsWithoutReadingPastTheText)
{
    // Without a declaration the status is nonzero anyway. The second round has one, so there the
    // status must come from the broken body.
    for (const std::string& prefix : {std::string(), std::string("<?xml?>")}) {
        const std::string text = prefix + GetParam();
        XmlDocument document;
        EXPECT_EQ(document.Load(text, updater::kXmlSourceText), 1);
        EXPECT_NE(document.Status(), 0) << text;
    }
}

// The last input has its end tag, but the zero byte before it must still lead to an error status.
// Its length of 8 is three, one and four bytes.
INSTANTIATE_TEST_SUITE_P(Inputs, XmlTruncated,
                         ::testing::Values("<", "<a", "<a x=\"", "<a x=\"1\"", "<!--", "<!-- x -", "<![CDATA[",
                                           "<![CDATA[x]]", "</a>", "<a><b>", "<a></a", "<a><!--</a>",
                                           "<a><![CDATA[</a>", "<a>text", "<!DOCTYPE [", "<?pi", "<a><?pi</a>",
                                           "<a/", std::string("<a>\0</a>", 8)));

} // namespace
