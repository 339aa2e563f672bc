// Localised strings: string files, packed tables and dumps byte by byte, the strings
// factory loading live collections and prepared dumps, lookups, expansion, releases and
// damaged input.
#include "engine/core/TextConversion.h"
#include "engine/res/StringTable.h"
#include "engine/res/StringsFactory.h"
#include "engine/res/tests/ResourceTestSupport.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace zj::res::test {
namespace {

using zj::core::Result;
using zj::fs::test::CLogWatch;
using zj::fs::test::LogLine;
using Bytes = std::vector<uint8_t>;

// Covers localised strings from source XML to lookup. The first tests parse string files and
// compare packed tables and multi-language dumps with bytes laid out by hand. The fixture then
// writes a small content tree, picks a language through the environment, and loads assets either
// through the resource manager or by passing a description and data straight to the factory. Order
// matters there: files and language come first, then the factory, then Init. Later tests damage
// good tables and dumps, feed them in, and check that strings loaded earlier survive; the last
// ones turn XML assets into dumps for packages.
std::string Narrow(const char16_t* text) { return zj::core::WideToUtf8(text); }

// Writes value with the lowest byte first and grows the buffer when needed, so it can both patch a
// field and append one. On a 4-byte buffer, writing 0x0102 at 4 makes it 8 bytes long, the new
// ones being 02 01 00 00.
void PutU32(Bytes& bytes, size_t at, uint32_t value)
{
    if (bytes.size() < at + 4)
        bytes.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Copies the bytes instead of casting, because a field may lie at an unaligned address. The value
// is read in host order, which agrees with PutU32 on a little-endian machine. The caller must make
// sure four bytes exist at that position.
uint32_t GetU32(const Bytes& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// A table written by hand: the text units (2 or 4 bytes each) and the pairs.
Bytes HandTable(const std::vector<uint32_t>& units, size_t width, const std::vector<std::pair<int32_t, int32_t>>& pairs)
{
    // Leaves room for the size field, which is filled in once the text has been added.
    Bytes table(4);
    for (const uint32_t unit : units) {
        for (size_t i = 0; i < width; ++i)
            table.push_back(static_cast<uint8_t>(unit >> (8 * i)));
    }
    // The size is in bytes and does not count its own four: {'a', 0} at width 2 gives 4. It must
    // be set before the pairs are added, as they are not part of the text.
    PutU32(table, 0, static_cast<uint32_t>(table.size() - 4));
    // Offsets count units from the start of the text, not bytes, and are written unchecked so that
    // the damage cases can give impossible ones.
    for (const auto& [number, offset] : pairs) {
        const size_t at = table.size();
        PutU32(table, at, static_cast<uint32_t>(number));
        PutU32(table, at + 4, static_cast<uint32_t>(offset));
    }
    return table;
}

std::string StringFile(const std::string& body) { return Xml("<strings>" + body + "</strings>"); }

// A failed parse is reported but does not stop the test; the comparison that follows then shows
// what was read.
StringFileTexts Parse(const std::string& document)
{
    StringFileTexts texts;
    EXPECT_TRUE(ParseStringFile(reinterpret_cast<const uint8_t*>(document.data()), document.size(), &texts));
    return texts;
}

// ---- String files ----

struct FileCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // Goes inside the root element that StringFile adds.
    std::string body;
    StringFileTexts expected;
};

class StringFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(StringFileTest, ReadsNumberedTexts)
{
    EXPECT_EQ(Parse(StringFile(GetParam().body)), GetParam().expected);
}

// An id sets the number for the next text, even if that text sits in a nested or following
// element: <s id="5"/><t>Five</t> gives 5 the text "Five". Once used, the number is spent, so
// "again" after "Two" is dropped just like "stray" before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringFileTest,
    ::testing::Values(
        FileCase{"IdThenText", "<s id=\"1\">One</s><s id=\"2\">Two</s>", {{1, "One"}, {2, "Two"}}},
        FileCase{"TextOfTheNextElement", "<s id=\"5\"/><t>Five</t>", {{5, "Five"}}},
        FileCase{"NestedText", "<s id=\"7\"><b>Seven</b></s>", {{7, "Seven"}}},
        FileCase{"LaterNumberReplaces", "<s id=\"3\">old</s><s id=\"3\">new</s>", {{3, "new"}}},
        FileCase{"EntitiesAndNonAscii", "<s id=\"4\">&lt;&amp;&gt; \xD0\xBC\xD0\xB8\xD1\x80</s>",
                 {{4, "<&> \xD0\xBC\xD0\xB8\xD1\x80"}}},
        FileCase{"TextOutsideANumberIsIgnored", "<t>stray</t><s id=\"2\">Two</s><t>again</t>", {{2, "Two"}}},
        FileCase{"NegativeAndSpacedNumbers", "<s id=\" -8\">minus</s>", {{-8, "minus"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringFileFaults, MalformedXmlIsRefused)
{
    StringFileTexts texts;
    // The first text is complete and the fault comes after it, so having read something good does
    // not make the file acceptable.
    const std::string broken = "<?xml version=\"1.0\"?><s id=\"1\">a</s><";
    EXPECT_FALSE(ParseStringFile(reinterpret_cast<const uint8_t*>(broken.data()), broken.size(), &texts));
    EXPECT_FALSE(ParseStringFile(nullptr, 0, &texts));
}

// ---- Byte layouts ----

TEST(StringTableBytes, Utf16TableHoldsTheTextsInNumberOrderWithTheirPairs)
{
    // Given out of order to show the sorting, which is by signed value: -2, 4, 9.
    const Bytes table = PackStringTable({{9, "b\xD0\xB6"}, {-2, "a"}, {4, "\xF0\x9F\x8D\x93"}}, false);
    // "a" 0, U+1F353 as a surrogate pair 0, "b" U+0436 0.
    const Bytes expected = HandTable({'a', 0, 0xD83C, 0xDF53, 0, 'b', 0x436, 0}, 2, {{-2, 0}, {4, 2}, {9, 5}});
    EXPECT_EQ(table, expected);
    // Eight units of two bytes: 2 for "a", 3 for the surrogate pair and its terminator, 3 for the
    // last text.
    EXPECT_EQ(GetU32(table, 0), 16u);
}

TEST(StringTableBytes, Utf32TableHasFourByteCharacters)
{
    // The character outside the 16-bit range is one unit here, so the second text starts at 3,
    // where UTF-16 would put it at 4. That text is empty and consists of its terminator alone.
    const Bytes table = PackStringTable({{1, "x\xF0\x9F\x8D\x93"}, {2, ""}}, true);
    EXPECT_EQ(table, HandTable({'x', 0x1F353, 0, 0}, 4, {{1, 0}, {2, 3}}));
}

TEST(StringTableBytes, DumpHoldsTheCountRecordsAndTablesInOrder)
{
    const Bytes en = PackStringTable({{1, "One"}}, false);
    const Bytes ru = PackStringTable({{1, "Odin"}}, false);
    const Bytes dump = BuildStringsDump({{MakeKey("en"), en}, {MakeKey("ru"), ru}});
    // A 4-byte count, then 104 bytes per language: a 96-byte key string, the table's offset and
    // its size.
    ASSERT_EQ(dump.size(), 4 + 2 * 104 + en.size() + ru.size());
    EXPECT_EQ(GetU32(dump, 0), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const size_t record = 4 + 104 * i;
        const std::string code = i == 0 ? "en" : "ru";
        CAssetKey key = MakeKey(code);
        EXPECT_EQ(dump[record] | dump[record + 1] << 8, 2) << "length";
        EXPECT_EQ(dump[record + 2] | dump[record + 3] << 8, 88) << "capacity";
        EXPECT_EQ(dump[record + 4] | dump[record + 5] << 8, key.ComputeHash(kNarrow)) << "hash";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&dump[record + 8]), 2), code);
        // The characters after the two-letter code must be zero up to the end of the 88-byte area,
        // so that equal input gives equal dumps.
        for (size_t at = record + 10; at < record + 96; ++at)
            ASSERT_EQ(dump[at], 0) << at;
    }
    // Offsets count from the start of the dump: 4 + 2 * 104 = 212 for the first table. "One" packs
    // into 4 + 8 + 8 = 20 bytes, so the second table starts at 232.
    EXPECT_EQ(GetU32(dump, 4 + 96), 212u);
    EXPECT_EQ(GetU32(dump, 4 + 100), en.size());
    EXPECT_EQ(GetU32(dump, 108 + 96), 212u + en.size());
    EXPECT_EQ(GetU32(dump, 108 + 100), ru.size());
    EXPECT_EQ(Bytes(dump.begin() + 212, dump.begin() + 212 + static_cast<long>(en.size())), en);
    EXPECT_EQ(Bytes(dump.end() - static_cast<long>(ru.size()), dump.end()), ru);

    std::vector<CDumpRecord> records;
    std::string fault;
    ASSERT_TRUE(ReadDumpRecords(dump.data(), dump.size(), &records, &fault)) << fault;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Text(records[1].code), "ru");
}

TEST(StringTableBytes, LanguageCodesComeFromFileNames)
{
    // The code is what stands between '#' and the next '.', or the end of the name when no dot
    // follows. Without a '#', or with nothing after it, the code is empty.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"strings#ru.xml", "ru"}, {"a#b.c.xml", "b"}, {"plain.xml", ""}, {"x#ru", "ru"}, {"#.xml", ""}};
    for (const auto& [name, code] : cases)
        EXPECT_EQ(LanguageCodeOfFile(name), code) << name;
}

// ---- The factory over live collections ----

constexpr const char* kFolder = "assets/text.col/";

// Runs the factory over a real content tree. A test writes its files and may change the language
// before it first calls Factory or Load, since both are lazy and work with what is there at that
// moment.
class StringsFactoryTest : public CResourceTreeTest {
protected:
    void SetUp() override
    {
        CResourceTreeTest::SetUp();
        SetLanguage("ru_RU.UTF-8");
    }

    void TearDown() override
    {
        // The factory has to go while the resource manager it belongs to still exists; the base
        // class destroys the manager.
        m_factory.reset();
        CResourceTreeTest::TearDown();
    }

    void SetLanguage(const char* locale)
    {
        // These three take precedence over LANG when the message language is chosen, so a value
        // inherited from the machine running the tests would hide the one set below.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            platform::os::test::CScopedEnvironment::Set(name, nullptr);
        platform::os::test::CScopedEnvironment::Set("LANG", locale);
    }

    // The collection "text" with its assets (id, description body inside the profile).
    void WriteAssets(const std::vector<std::pair<std::string, std::string>>& assets)
    {
        std::vector<std::string> ids;
        for (const auto& [id, profile] : assets) {
            ids.push_back(id);
            // The profile text starts inside the opening tag and so must close it with its own
            // '>': file="more.xml"> gives an attribute and no children, while ><string .../> gives
            // children and no attribute.
            Write(std::string(kFolder) + id + ".xml",
                  Xml("<Strings id=\"" + id + "\"><profile id=\"xj\" " + profile + "</profile></Strings>"));
        }
        // Lists the given ids and nothing else, so a second call replaces the collection: assets
        // written earlier keep their files but are no longer listed.
        Write(std::string(kFolder) + "collection.xml", CollectionXml("text", ids));
    }

    void WriteStrings(const std::string& name, const std::string& body) { Write(kFolder + name, StringFile(body)); }

    // English and Russian files of "menu", and a single-table asset "extra".
    void WriteMenu()
    {
        WriteStrings("menu#en.xml", "<s id=\"1\">Meadow</s><s id=\"2\">Barn</s>");
        WriteStrings("menu#ru.xml", "<s id=\"1\">Luk</s><s id=\"2\">Ambar</s>");
        WriteStrings("more.xml", "<s id=\"2\">Shed</s><s id=\"7\">Seven</s>");
        WriteAssets({{"menu", "><string file=\"menu#en.xml\"/><string file=\"menu#ru.xml\"/>"},
                     {"extra", "file=\"more.xml\">"}});
    }

    // Creates the factory on first use. By then SetUp has made the resource manager, which a
    // factory needs in order to register, and the test has had its chance to change the language.
    CStringsFactory& Factory()
    {
        if (m_factory == nullptr)
            m_factory = std::make_unique<CStringsFactory>();
        return *m_factory;
    }

    Result Load(const std::string& id)
    {
        // Makes sure that a factory is registered before the manager has to load anything.
        Factory();
        // Init runs once per test, so the content files must be written before the first Load. A
        // test that wants a fresh Init clears the flag itself.
        if (!m_initialised) {
            EXPECT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
            m_initialised = true;
        }
        return m_manager->LoadAsset(Key(id));
    }

    std::string Get(int32_t number) { return Narrow(Factory().GetString(number)); }

    // A description of type made by hand (owned) naming file.
    static CStringsAssetDesc* Desc(const std::string& type, const std::string& id, const std::string& file)
    {
        auto* desc = new CStringsAssetDesc(Key(type), Key(id), nullptr);
        // By the convention of these tests, names starting with "_b_" go with binary data and
        // names ending in ".xml" with XML text, except that a prepared dump carries both.
        desc->SetFile(0, Key(file));
        return desc;
    }

    // Data of one block viewing bytes (not owned).
    static std::unique_ptr<CAssetData> View(const uint8_t* bytes, size_t size)
    {
        auto data = std::make_unique<CAssetData>();
        data->blockCount = 1;
        // Nobody frees these bytes through the block, so the caller has to keep them alive for as
        // long as they may be read.
        data->blocks[0] = zj::fs::CDataBlock{bytes, static_cast<uint32_t>(size), zj::fs::kBlockNotOwned};
        return data;
    }

    // Data of one heap block holding a copy of bytes, freed by whoever releases it.
    static std::unique_ptr<CAssetData> Heap(const Bytes& bytes)
    {
        auto data = std::make_unique<CAssetData>();
        auto* copy = new uint8_t[bytes.size()];
        std::memcpy(copy, bytes.data(), bytes.size());
        data->blockCount = 1;
        data->blocks[0] = zj::fs::CDataBlock{copy, static_cast<uint32_t>(bytes.size()), zj::fs::kBlockHeapArray};
        return data;
    }

    std::unique_ptr<CStringsFactory> m_factory;
    bool m_initialised = false;
    // Names the same four variables that SetLanguage changes; the two lists have to stay in step.
    platform::os::test::CScopedEnvironment m_environment{{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}};
};

TEST_F(StringsFactoryTest, DumpOfTwoLanguageFilesPicksTheInterfaceLanguage)
{
    WriteMenu();
    // The country and encoding parts of ru_RU.UTF-8 are dropped, leaving the code used in the file
    // names.
    EXPECT_EQ(Text(Factory().GetInterfaceLanguage()), "ru");
    ASSERT_EQ(Load("menu"), zj::core::kResultOk);
    EXPECT_TRUE(Factory().IsLoaded(Key("menu")));
    EXPECT_EQ(Get(1), "Luk");
    EXPECT_EQ(Get(2), "Ambar");
}

TEST_F(StringsFactoryTest, UnknownLanguageTakesTheFirstRecord)
{
    // Must come before the first Factory call. No file has the code "de", and the English one is
    // listed first, so it is the fallback.
    SetLanguage("de_DE.UTF-8");
    WriteMenu();
    ASSERT_EQ(Load("menu"), zj::core::kResultOk);
    EXPECT_EQ(Get(1), "Meadow");
}

TEST_F(StringsFactoryTest, OwnFileIsOneMoreLanguageAfterTheListedOnes)
{
    SetLanguage("fr_FR.UTF-8");
    WriteStrings("menu#fr.xml", "<s id=\"1\">Pre</s>");
    WriteStrings("menu#en.xml", "<s id=\"1\">Meadow</s>");
    // French is given by the profile's own file attribute and English by a list entry. Were the
    // own file left out of the dump, the fallback to the first record would give "Meadow".
    WriteAssets({{"menu", "file=\"menu#fr.xml\"><string file=\"menu#en.xml\"/>"}});
    ASSERT_EQ(Load("menu"), zj::core::kResultOk);
    EXPECT_EQ(Get(1), "Pre");
}

TEST_F(StringsFactoryTest, SingleTableFromXmlAndTheNewestTableWins)
{
    WriteMenu();
    ASSERT_EQ(Load("menu"), zj::core::kResultOk);
    ASSERT_EQ(Load("extra"), zj::core::kResultOk);
    // Both tables hold number 2, and the one loaded last is searched first.
    EXPECT_EQ(Get(2), "Shed") << "loaded last";
    EXPECT_EQ(Get(1), "Luk") << "only in the older table";
    EXPECT_EQ(Get(7), "Seven");
    // After a release the number falls back to the older table.
    ASSERT_EQ(Factory().ReleaseResource(Key("extra")), zj::core::kResultOk);
    // The older "Ambar" was hidden, not overwritten, so it shows again when the newer table goes.
    EXPECT_EQ(Get(2), "Ambar");
    EXPECT_EQ(Get(7), "! string 7 is not found !");
    EXPECT_EQ(Factory().ReleaseResource(Key("extra")), zj::core::kErrorAssetNotFound);
    // The dump goes with its asset (once: ASan).
    ASSERT_EQ(Factory().ReleaseResource(Key("menu")), zj::core::kResultOk);
    EXPECT_EQ(Get(1), "! string 1 is not found !");
}

TEST_F(StringsFactoryTest, PreparedDumpAndTableFilesLoadAsBindumps)
{
    WriteMenu();
    const Bytes dump = BuildStringsDump({{Key("en"), PackStringTable({{1, "One"}}, false)},
                                         {Key("ru"), PackStringTable({{1, "Odin"}}, false)}});
    Write(std::string(kFolder) + "_b_dump.xml", std::string(dump.begin(), dump.end()));
    // Replaces the collection listing, so "menu" is no longer in it and the text below can come
    // only from the dump.
    WriteAssets({{"dump", "file=\"_b_dump.xml\">"}});
    ASSERT_EQ(Load("dump"), zj::core::kResultOk);
    EXPECT_EQ(Get(1), "Odin");

    // "Strings" comes only from binary packages: the bindump table and the XML form.
    CStringsFactory& factory = Factory();
    const Bytes table = PackStringTable({{3, "Three"}}, false);
    // Goes straight to the factory, as the manager's live loading would ask for the description of
    // a whole dump instead.
    EXPECT_EQ(factory.OnNewResource(Desc("Strings", "t1", "_b_t1"), Heap(table)), zj::core::kResultOk);
    EXPECT_EQ(Get(3), "Three");
    const std::string xml = StringFile("<s id=\"4\">Four</s>");
    EXPECT_EQ(factory.OnNewResource(Desc("Strings", "t2", "t2.xml"),
                                    View(reinterpret_cast<const uint8_t*>(xml.data()), xml.size())),
              zj::core::kResultOk);
    EXPECT_EQ(Get(4), "Four");
}

TEST_F(StringsFactoryTest, RefusedLoadsGiveTheirCodesAndMessages)
{
    WriteStrings("bad#en.xml", "<s id=\"1\">fine</s>");
    // Cut off in the middle of a tag; its English partner is valid, so one bad language is enough
    // to refuse the asset.
    Write(std::string(kFolder) + "bad#ru.xml", "<?xml version=\"1.0\"?><s id=\"1\">broken<");
    WriteMenu();
    // Lists "menu" anew with the English file alone. The interface language is still Russian, so
    // its texts come from the first-record fallback, which is why the last check expects "Meadow".
    WriteAssets({{"menu", "><string file=\"menu#en.xml\"/>"},
                 {"bad", "><string file=\"bad#en.xml\"/><string file=\"bad#ru.xml\"/>"},
                 {"none", ">"}});
    CLogWatch log;
    EXPECT_EQ(Load("bad"), zj::core::kErrorAssetNotFound) << "a language file that does not parse builds no dump";
    EXPECT_EQ(Load("none"), zj::core::kErrorAssetNotFound) << "no language files, no dump";
    ASSERT_EQ(Load("menu"), zj::core::kResultOk);
    CStringsFactory& factory = Factory();
    // The four bytes are no valid dump either, so this code shows that the id is checked before
    // the data is looked at.
    EXPECT_EQ(factory.OnNewResource(Desc("Strings.2", "menu", "_b_x"), Heap({1, 2, 3, 4})),
              zj::core::kErrorIdNotUnique);

    // A description of a binary package that is not a dump.
    CStringsAssetDesc record(Key("Strings.2"), Key("packed"), nullptr);
    record.SetFile(0, Key("packed.xml"));
    // Decoding replaces the placeholder id "x" with the stored one, as the message about 'packed'
    // below shows.
    auto* decoded = new CStringsAssetDesc(Key("Strings.2"), Key("x"), nullptr);
    const std::vector<uint8_t> stored = record.EncodeRecord();
    ASSERT_TRUE(decoded->DecodeRecord(stored.data(), stored.size(), nullptr));
    EXPECT_EQ(factory.OnNewResource(decoded, Heap({1, 2, 3, 4})), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(log.Count(LogLine("strings", 3, "Can not create strings asset 'packed' from bindump without data.")), 1);
    // The factory leaves a decoded description to its holder even when it refuses it, so the test
    // disposes of it here.
    DisposeDecodedDesc(decoded);

    // Empty dumps, and an unparsable single table.
    EXPECT_EQ(factory.OnNewResource(Desc("Strings.2", "e1", "_b_e1"), std::make_unique<CAssetData>()),
              zj::core::kErrorAssetNotFound);
    // A language count of zero is treated like a missing dump, not like damaged data.
    EXPECT_EQ(factory.OnNewResource(Desc("Strings.2", "e2", "_b_e2"), Heap(Bytes{0, 0, 0, 0})),
              zj::core::kErrorAssetNotFound);
    const std::string broken = "<?xml version=\"1.0\"?><s id=\"1\">x<";
    // A single table that does not parse gives invalid data, whereas the broken language file
    // above ended in asset not found.
    EXPECT_EQ(factory.OnNewResource(Desc("Strings", "u", "u.xml"),
                                    View(reinterpret_cast<const uint8_t*>(broken.data()), broken.size())),
              zj::core::kErrorInvalidData);

    // Another type.
    auto* sound = new CSoundAssetDesc(Key("Sound"), Key("noise"), nullptr);
    EXPECT_EQ(factory.OnNewResource(sound, Heap({1})), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(log.Count(LogLine("res", 3, "CCStringsFactory::OnNewResource called with invalid asset: noise")), 1);

    // An empty table block is kept as an empty table.
    EXPECT_EQ(factory.OnNewResource(Desc("Strings", "empty", "_b_empty"), std::make_unique<CAssetData>()),
              zj::core::kResultOk);
    // The two types differ here: "Strings" without a block is accepted with a warning, while
    // "Strings.2" without one was refused above.
    EXPECT_EQ(log.Count(LogLine("res", 2, "Strings container is empty.")), 1);
    EXPECT_FALSE(factory.IsLoaded(Key("bad")));
    EXPECT_EQ(Get(1), "Meadow") << "the refusals left the loaded tables as they were";
}

// ---- Lookups ----

class CFakeSource : public IExtStringsSource {
public:
    // Knows number 1 alone and answers null for the rest, which tells the factory to go on to its
    // own tables. Requests are recorded first, so the misses are listed too.
    const char16_t* GetString(int32_t number) override
    {
        asked.push_back(number);
        return number == 1 ? u"From source" : nullptr;
    }
    std::vector<int32_t> asked;
};

TEST_F(StringsFactoryTest, ExternalSourceIsAskedFirstAndItsNullFallsThrough)
{
    WriteMenu();
    ASSERT_EQ(Load("menu"), zj::core::kResultOk);
    // Shared, so the test can still read the recorded requests after handing the source over.
    auto source = std::make_shared<CFakeSource>();
    Factory().SetExternalSource(source);
    EXPECT_EQ(Get(1), "From source");
    EXPECT_EQ(Get(2), "Ambar");
    // Zero stands for no string: the result is empty text, not the "not found" message.
    EXPECT_EQ(Get(0), "");
    EXPECT_EQ(source->asked, (std::vector<int32_t>{1, 2})) << "0 never reaches the source";
    Factory().SetExternalSource(nullptr);
    EXPECT_EQ(Get(1), "Luk");
}

TEST_F(StringsFactoryTest, MissingNumbersShareOneBuffer)
{
    const char16_t* first = Factory().GetString(12);
    // Has to be read before the next failed lookup, which writes its own message into the same
    // buffer.
    EXPECT_EQ(Narrow(first), "! string 12 is not found !");
    // Written as a subtraction because 2147483648 does not fit an int literal. The lowest value
    // also gives the longest number the message must hold.
    const char16_t* second = Factory().GetString(-2147483647 - 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Narrow(second), "! string -2147483648 is not found !");
}

TEST_F(StringsFactoryTest, DebugLevelThreeLogsEveryLookup)
{
    WriteMenu();
    for (const int debug : {2, 3}) {
        // Starts over for each level: without a new factory, a cleared flag and released assets,
        // the second Load would meet "menu" already loaded. Resetting the settings makes them be
        // read again from the file just written.
        m_factory.reset();
        m_initialised = false;
        m_manager->ReleaseAllResources();
        Write("game.xml", Xml("<settings debug=\"" + std::to_string(debug) + "\"/>"));
        ResetSettings();
        ASSERT_EQ(Load("menu"), zj::core::kResultOk);
        // Made after the load, so it counts the lines of the two lookups below and none from
        // loading.
        CLogWatch log;
        EXPECT_EQ(Get(1), "Luk");
        EXPECT_EQ(Get(12), "! string 12 is not found !");
        const int expected = debug == 3 ? 1 : 0;
        EXPECT_EQ(log.Count(LogLine("sre", 1, "String 1 - OK.")), expected) << debug;
        EXPECT_EQ(log.Count(LogLine("sre", 1, "String 12 - failed.")), expected) << debug;
    }
}

struct ExpandCase {
    const char* name;
    // May hold references of the form $number, which are looked up in the table the test loads.
    std::string text;
    std::string expected;
};

// Takes the parameter interface separately, because the fixture already derives from a plain test
// class.
class ExpandTest : public StringsFactoryTest, public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(ExpandTest, ReplacesReferences)
{
    CStringsFactory& factory = Factory();
    // Text 12 contains a reference of its own, which must come out unexpanded: replacements are
    // not scanned again. The largest 32-bit number is there for the digits that overflow.
    const std::string xml = StringFile("<s id=\"5\">five</s><s id=\"12\">twelve $5</s><s id=\"2147483647\">max</s>");
    ASSERT_EQ(factory.OnNewResource(Desc("Strings", "t", "t.xml"),
                                    View(reinterpret_cast<const uint8_t*>(xml.data()), xml.size())),
              zj::core::kResultOk);
    EXPECT_EQ(zj::core::WideToUtf8(factory.ExpandStringRefs(zj::core::Utf8ToWide(GetParam().text))),
              GetParam().expected);
    // The narrow form takes UTF-8 and must give the same wide result.
    EXPECT_EQ(zj::core::WideToUtf8(factory.ExpandStringRefsAnsi(GetParam().text)), GetParam().expected);
}

// A doubled dollar gives one dollar and leaves the digits alone; a dollar without digits vanishes.
// 999999999999 is capped at 2147483647, whose text is "max", and the "!" after it is kept. The
// literal "\xD0\xBC" "five" is split because the f would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandTest,
    ::testing::Values(ExpandCase{"DoubleDollar", "$$5", "$5"}, ExpandCase{"NumberThenSpace", "$12 ", "twelve $5 "},
                      ExpandCase{"TrailingDollar", "end $", "end "}, ExpandCase{"DollarLetter", "$a", "a"},
                      ExpandCase{"Embedded", "x$5y", "xfivey"},
                      ExpandCase{"TwelveDigitsSaturate", "$999999999999!", "max!"},
                      ExpandCase{"Utf8Text", "\xD0\xBC$5", "\xD0\xBC" "five"},
                      ExpandCase{"Missing", "$6", "! string 6 is not found !"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Damaged dumps and tables ----

// size bytes ending right before an inaccessible page, so any read past them faults.
class CGuardedBytes {
public:
    explicit CGuardedBytes(const Bytes& bytes)
    {
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        // Rounds up to whole pages and adds one for the guard. With 4096-byte pages, 10 bytes need
        // 1 + 1 pages, and the data starts at 4096 - 10 = 4086, so byte 10 is the first one in the
        // guard page.
        m_length = ((bytes.size() + page - 1) / page + 1) * page;
        m_base = static_cast<uint8_t*>(::mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ::mprotect(m_base + m_length - page, page, PROT_NONE);
        m_data = m_base + m_length - page - bytes.size();
        std::memcpy(m_data, bytes.data(), bytes.size());
    }
    ~CGuardedBytes() { ::munmap(m_base, m_length); }
    // Two copies would unmap the same pages twice.
    CGuardedBytes(const CGuardedBytes&) = delete;
    CGuardedBytes& operator=(const CGuardedBytes&) = delete;

    const uint8_t* Data() const { return m_data; }

private:
    uint8_t* m_base = nullptr;
    uint8_t* m_data = nullptr;
    size_t m_length = 0;
};

// 36 bytes: the size field, eight 2-byte units and two 8-byte pairs. The damage cases below work
// from this size.
Bytes GoodTable() { return PackStringTable({{1, "one"}, {2, "two"}}, false); }

// 4 + 104 + 36 = 144 bytes, with the table at offset 108.
Bytes GoodDump() { return BuildStringsDump({{MakeKey("ru"), GoodTable()}}); }

struct DamageCase {
    const char* name;
    const char* type; // "Strings.2" gets a dump, "Strings" a table
    // A function, so the bytes are built when the test runs and not while the cases are being
    // registered.
    std::function<Bytes()> make;
};

class DamagedInputTest : public StringsFactoryTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedInputTest, IsRefusedAndChangesNothing)
{
    CStringsFactory& factory = Factory();
    const std::string xml = StringFile("<s id=\"1\">kept</s>");
    // A good table goes in first, so the test can tell a clean refusal from one that disturbs what
    // was loaded.
    ASSERT_EQ(factory.OnNewResource(Desc("Strings", "kept", "k.xml"),
                                    View(reinterpret_cast<const uint8_t*>(xml.data()), xml.size())),
              zj::core::kResultOk);
    const Bytes bytes = GetParam().make();
    const CGuardedBytes guarded(bytes);
    CLogWatch log;
    EXPECT_EQ(factory.OnNewResource(Desc(GetParam().type, "bad", "_b_bad"), View(guarded.Data(), bytes.size())),
              zj::core::kErrorInvalidData);
    EXPECT_EQ(log.Count("][strings][3]: Strings "), 1) << log.Text();
    EXPECT_FALSE(factory.IsLoaded(Key("bad")));
    EXPECT_EQ(Get(1), "kept");
    // The good table behind most cases holds number 2, so this would find texts kept from a
    // refused one.
    EXPECT_EQ(Get(2), "! string 2 is not found !");
}

Bytes WithU32(Bytes bytes, size_t at, uint32_t value)
{
    PutU32(bytes, at, value);
    return bytes;
}

// The numbers aim at bounds checks. Two languages need 212 bytes where the dump has 144. Offset
// 0xFFFFFFF0 plus size 36 wraps to 20 in 32 bits and would look valid if simply added. A text size
// of 34 ends at 38, past the 36 bytes of the table. Offset 2 in a two-unit text is the first one
// outside, and {'a', 'b'} has no zero to stop at.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedInputTest,
    ::testing::Values(
        DamageCase{"HugeLanguageCount", "Strings.2", [] { return WithU32(GoodDump(), 0, 0x7FFFFFFF); }},
        DamageCase{"CountOneTooMany", "Strings.2", [] { return WithU32(GoodDump(), 0, 2); }},
        DamageCase{"RecordOffsetOutside", "Strings.2", [] { return WithU32(GoodDump(), 4 + 96, 0xFFFFFFF0u); }},
        DamageCase{"RecordSizeOutside", "Strings.2", [] { return WithU32(GoodDump(), 4 + 100, 0x10000); }},
        DamageCase{"BadKeyString", "Strings.2",
                   [] {
                       Bytes dump = GoodDump();
                       // The first record starts at 4 and its hash lies 4 bytes in; the code
                       // itself stays readable, so it is the mismatch that must be noticed.
                       dump[4 + 4] ^= 0x55; // the hash
                       return dump;
                   }},
        DamageCase{"TableInsideDumpDamaged", "Strings.2",
                   [] { return BuildStringsDump({{MakeKey("ru"), WithU32(GoodTable(), 0, 3)}}); }},
        DamageCase{"OddTextSize", "Strings", [] { return WithU32(GoodTable(), 0, 7); }},
        DamageCase{"TextSizePastTheEnd", "Strings",
                   [] { return WithU32(GoodTable(), 0, static_cast<uint32_t>(GoodTable().size() - 2)); }},
        DamageCase{"PairAreaNotWholePairs", "Strings",
                   [] {
                       Bytes table = GoodTable();
                       // Leaves 14 bytes for the pairs, which is not a multiple of 8.
                       table.resize(table.size() - 2);
                       return table;
                   }},
        DamageCase{"NegativeOffset", "Strings", [] { return HandTable({'a', 0}, 2, {{1, -1}}); }},
        DamageCase{"OffsetAtTheEnd", "Strings", [] { return HandTable({'a', 0}, 2, {{1, 2}}); }},
        DamageCase{"NoTerminator", "Strings", [] { return HandTable({'a', 'b'}, 2, {{1, 0}}); }},
        DamageCase{"ShortTable", "Strings", [] { return Bytes{2, 0}; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StringsFactoryTest, TableAtAnOddAddressIsReadAligned)
{
    const Bytes table = PackStringTable({{1, "odd"}, {2, "\xD0\xB6"}}, false);
    Bytes shifted(table.size() + 1);
    std::memcpy(shifted.data() + 1, table.data(), table.size());
    // Makes sure the set-up really gives an odd address; otherwise the test would pass without
    // showing anything.
    ASSERT_EQ(reinterpret_cast<uintptr_t>(shifted.data() + 1) % 2, 1u);
    EXPECT_EQ(Factory().OnNewResource(Desc("Strings", "odd", "_b_odd"), View(shifted.data() + 1, table.size())),
              zj::core::kResultOk);
    const char16_t* text = Factory().GetString(1);
    // The source text lies at an odd address, so an aligned result means the factory moved the
    // units somewhere else.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(text) % alignof(char16_t), 0u);
    EXPECT_EQ(Narrow(text), "odd");
    EXPECT_EQ(Get(2), "\xD0\xB6");
    // An odd table inside a dump too.
    Bytes dump = BuildStringsDump({{MakeKey("ru"), table}});
    Bytes moved(dump.size() + 1);
    std::memcpy(moved.data() + 1, dump.data(), dump.size());
    EXPECT_EQ(Factory().OnNewResource(Desc("Strings.2", "oddDump", "_b_oddDump"), View(moved.data() + 1, dump.size())),
              zj::core::kResultOk);
    // The table lies at 108, an even offset in a dump that starts at an odd address, so it is odd
    // as well. This asset was loaded last, so number 1 is found in it and not in the table above.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Factory().GetString(1)) % alignof(char16_t), 0u);
}

// ---- Packaging ----

TEST_F(StringsFactoryTest, PackagingMakesADumpOfEveryLanguage)
{
    WriteMenu();
    ASSERT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
    // Init was called directly because nothing is loaded yet; setting the flag keeps a later Load
    // from calling it again.
    m_initialised = true;
    CStringsFactory& factory = Factory();
    for (const bool utf32 : {false, true}) {
        auto* desc = static_cast<CStringsAssetDesc*>(factory.CreateDescription(Key("menu"), Key("xj"), Key("Strings")));
        // Asking for "Strings" gives the dump type, since a live asset may have several language
        // files.
        EXPECT_EQ(Text(desc->GetType()), "Strings.2");
        std::shared_ptr<CCollection> collection = m_manager->FindCollection(Key("text"));
        ASSERT_NE(collection, nullptr);
        std::unique_ptr<CAssetData> data;
        ASSERT_EQ(collection->LoadAssetData(Key("menu"), &data, desc), zj::core::kResultOk);
        ASSERT_EQ(factory.PrepareDataForPackaginge(desc, data.get(), utf32), zj::core::kResultOk);
        // The new name is made of the prefix, the asset's id and the profile.
        EXPECT_EQ(Text(desc->GetFile(0)), "_b_menu_xj.xml");
        // The list of language files is dropped, as their texts are now inside the dump.
        EXPECT_EQ(desc->GetContainer(), nullptr);
        ASSERT_EQ(data->blockCount, 1u);
        // Copied, because the block is freed at the end of the pass while the dump is still needed
        // for loading.
        const Bytes dump(data->blocks[0].data, data->blocks[0].data + data->blocks[0].size);
        EXPECT_EQ(dump, BuildStringsDump({{Key("en"), PackStringTable({{1, "Meadow"}, {2, "Barn"}}, utf32)},
                                          {Key("ru"), PackStringTable({{1, "Luk"}, {2, "Ambar"}}, utf32)}}));
        if (!utf32) {
            // The packed form loads as a dump again.
            const std::vector<uint8_t> record = desc->EncodeRecord();
            auto* packed = new CStringsAssetDesc(Key("Strings.2"), Key("x"), nullptr);
            ASSERT_TRUE(packed->DecodeRecord(record.data(), record.size(), nullptr));
            EXPECT_EQ(factory.OnNewResource(packed, View(dump.data(), dump.size())), zj::core::kResultOk);
            DisposeDecodedDesc(packed);
            EXPECT_EQ(Get(1), "Luk");
            EXPECT_EQ(Get(2), "Ambar");
        }
        m_manager->FreeAssetData(std::move(data), true);
        ReleaseAssetDesc(desc);
    }
}

TEST_F(StringsFactoryTest, PackagingRefusesOtherTypesAndMissingFiles)
{
    WriteMenu();
    ASSERT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
    CLogWatch log;
    std::unique_ptr<CStringsAssetDesc> single(Desc("Strings", "extra", "extra.xml"));
    // The type is refused before the data is touched, so null is enough here.
    EXPECT_EQ(Factory().PrepareDataForPackaginge(single.get(), nullptr, false), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(log.Count(LogLine("strings", 3, "Incompatible type for asset 'extra'")), 1);
    std::unique_ptr<CStringsAssetDesc> missing(Desc("Strings.2", "menu", ""));
    // WriteMenu makes no German file, so reading the languages fails and no dump is built.
    missing->UseContainer().AddFile(Key("menu#de.xml"));
    EXPECT_EQ(Factory().PrepareDataForPackaginge(missing.get(), nullptr, false), zj::core::kErrorInvalidData);
}

TEST(StringsAssetDescRecord, StoresTheBaseRecordAndZeroContainer)
{
    CStringsAssetDesc desc(MakeKey("Strings.2"), MakeKey("menu"), nullptr);
    desc.SetFile(0, MakeKey("_b_menu_xj.xml"));
    desc.UseContainer().AddFile(MakeKey("a#en.xml"));
    const std::vector<uint8_t> record = desc.EncodeRecord();
    ASSERT_EQ(record.size(), 512u);
    // The last eight bytes stand for the container and stay zero although the description has one,
    // so no live pointer gets into a package.
    for (size_t at = 504; at < 512; ++at)
        EXPECT_EQ(record[at], 0) << at;
    auto* decoded = new CStringsAssetDesc(MakeKey("Strings.2"), MakeKey("x"), nullptr);
    ASSERT_TRUE(decoded->DecodeRecord(record.data(), record.size(), nullptr));
    EXPECT_EQ(Text(decoded->GetFile(0)), "_b_menu_xj.xml");
    EXPECT_EQ(decoded->GetContainer(), nullptr);
    // Equal even though one has a container and the other has none.
    EXPECT_TRUE(decoded->IsEqual(desc));
    DisposeDecodedDesc(decoded);
}

TEST(StringsFactoryAccessor, NullWhileNoFactoryExists)
{
    // Like the files factory, this one is process-wide, so the test begins and ends with none in
    // place.
    EXPECT_EQ(GetStringsFactory(), nullptr);
    CStringsFactory* made = CreateStringsFactory();
    EXPECT_EQ(CreateStringsFactory(), made);
    EXPECT_EQ(GetStringsFactory(), made);
    DestroyStringsFactory();
    EXPECT_EQ(GetStringsFactory(), nullptr);
}

} // namespace
} // namespace zj::res::test
