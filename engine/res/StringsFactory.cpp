/*
 * Loads numbered texts from two kinds of string assets and hands them out as pointers into packed
 * tables. OnNewResource sends a single table to LoadTable and a dump of several languages to
 * LoadDump; both end in ReadTable, which indexes one table by number. GetString asks the external
 * source first, then the tables from newest to oldest. A table may be a view into its dump, so
 * both are stored under the same id and released together. PrepareDataForPackaginge builds its
 * dump with the same BuildDump that loading from language files uses.
 */
#include "engine/res/StringsFactory.h"

#include "engine/core/AppSettings.h"
#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/FileManager.h"
#include "engine/res/Collection.h"
#include "engine/res/ResourceManager.h"
#include "engine/res/StringTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zj::res {

using zj::core::Result;
using zj::fs::CDataBlock;

namespace {

// Sole owner of the factory; the pointers given out by CreateStringsFactory and GetStringsFactory
// are borrowed and end with DestroyStringsFactory.
std::unique_ptr<CStringsFactory> g_factory;

std::vector<CAssetKey> TypeNames()
{
    std::vector<CAssetKey> names(2);
    CopyKey(names[0], zj::core::kAssetKindStrings);
    CopyKey(names[1], zj::core::kAssetKindStrings2);
    return names;
}

bool IsType(const CXmlAssetDesc& desc, const zj::core::CKeyString& type) { return desc.GetType().Equals(kNarrow, type); }

CAssetKey InterfaceLanguage()
{
    std::string language;
    // An undetected language gives a default key; LoadDump falls back to the first record of a
    // dump when no language matches.
    return zj::core::GetUserUiLanguage(&language) ? MakeKey(language) : CAssetKey();
}

bool LogFlag()
{
    const zj::core::CAppSettings* settings = zj::core::GetAppSettings();
    // Read once at construction, so a later change of the settings does not reach this factory. A
    // level of 2 leaves logging off, 3 turns it on, and absent settings count as off.
    return settings != nullptr && settings->GetDebug() > 2;
}

// A heap block (kind 1) holding bytes.
CDataBlock HeapBlock(const std::vector<uint8_t>& bytes)
{
    // Array new, to match the kBlockHeapArray kind and the delete[] in PrepareDataForPackaginge.
    auto* copy = new uint8_t[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    return CDataBlock{copy, static_cast<uint32_t>(bytes.size()), zj::fs::kBlockHeapArray};
}

void Release(CDataBlock& block)
{
    if (block.data != nullptr)
        CDataBlock::Release(&block);
    // The reset makes a second Release of the same variable do nothing, but other copies of the
    // block keep the old pointer.
    block = CDataBlock{};
}

// A block's bytes as a table of 2-byte characters: a table whose text block would start at
// an odd address is copied once into an owned, aligned block.
CDataBlock AlignedTable(CDataBlock block)
{
    // Adding 4 keeps the parity, so with 2-byte alignment this tests the table's own start: a view
    // 37 bytes into a dump at an even address is copied, one 38 bytes in is returned as it is.
    if (block.data == nullptr || block.size < 4 || (reinterpret_cast<uintptr_t>(block.data + 4) % alignof(char16_t)) == 0)
        return block;
    CDataBlock copy = HeapBlock(std::vector<uint8_t>(block.data, block.data + block.size));
    Release(block);
    return copy;
}

} // namespace

CStringsFactory::CStringsFactory() : CResourceFactory(TypeNames()), m_language(InterfaceLanguage()), m_log(LogFlag())
{
}

CStringsFactory::~CStringsFactory()
{
    ReleaseAll();
    m_source.reset();
}

Result CStringsFactory::GetDependencies(CAssetIdList*, const zj::core::CKeyString&) { return zj::core::kResultOk; }

bool CStringsFactory::IsLoaded(const zj::core::CKeyString& id) const
{
    return std::any_of(m_tables.begin(), m_tables.end(), [&](const CTable& table) { return table.id.Equals(kNarrow, id); });
}

CXmlAssetDesc* CStringsFactory::CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                                  const zj::core::CKeyString&)
{
    // Both kinds are described as "Strings.2", so description files start with "Strings".
    return new CStringsAssetDesc(zj::core::kAssetKindStrings2, id, &profile);
}

// Consumes data and an owned desc whatever the outcome, so the caller must not touch either
// afterwards, even on an error.
Result CStringsFactory::OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data)
{
    Result result = zj::core::kErrorNull;
    auto* strings = dynamic_cast<CStringsAssetDesc*>(desc);
    // Null has to be ruled out first, because the later branches read the id. The id test then
    // keeps ids unique, which lets ReleaseResource stop at its first match.
    if (desc == nullptr) {
        result = zj::core::kErrorNull;
    } else if (IsLoaded(desc->GetId())) {
        result = zj::core::kErrorIdNotUnique;
    } else if (strings != nullptr && IsType(*desc, zj::core::kAssetKindStrings2)) {
        result = LoadDump(*strings, data);
    } else if (strings != nullptr && IsType(*desc, zj::core::kAssetKindStrings)) {
        result = LoadTable(*strings, data);
    } else {
        zj::core::GetLog().Write("res", 3, "CCStringsFactory::OnNewResource called with invalid asset: %s",
                                 desc->GetId().GetText());
        result = zj::core::kErrorAssetNotFound;
    }
    // The loaders free the data they have dealt with; what is left goes with its blocks.
    DisposeAssetData(std::move(data), true);
    // Comes last because the loaders and the log line still read desc; a description that belongs
    // to a package is left alone.
    ReleaseAssetDesc(desc);
    return result;
}

// Takes the dump ready-made from block 0 when the file name carries the dump marker, otherwise
// builds it from the language files. The whole dump is kept, but only one language of it is
// indexed.
Result CStringsFactory::LoadDump(CStringsAssetDesc& desc, std::unique_ptr<CAssetData>& data)
{
    CDataBlock dump;
    if (IsBinDumpName(desc.GetFile(0))) {
        if (data != nullptr && data->blockCount > 0) {
            dump = data->blocks[0];
            // Emptying the slot hands the bytes over to dump; otherwise DisposeAssetData would
            // free them while they are still needed.
            data->blocks[0] = CDataBlock{};
        }
        DisposeAssetData(std::move(data), true);
    } else {
        // Building needs the language files of a collection folder, so a description decoded from
        // a package has to come with a ready dump.
        if (!desc.IsOwned()) {
            zj::core::GetLog().Write("strings", 3, "Can not create strings asset '%s' from bindump without data.",
                                     desc.GetId().GetText());
            return zj::core::kErrorAssetNotFound;
        }
        if (data != nullptr && data->blockCount > 0)
            desc.UseContainer().AddFile(desc.GetFile(0));
        dump = BuildDump(desc, false);
        // Dropped before the result is tested, so that success and failure both leave desc without
        // a container.
        desc.DropContainer();
        if (dump.data == nullptr)
            return zj::core::kErrorAssetNotFound;
        DisposeAssetData(std::move(data), true);
    }
    if (dump.data == nullptr || dump.size == 0) {
        Release(dump);
        return zj::core::kErrorAssetNotFound;
    }
    std::vector<CDumpRecord> records;
    std::string fault;
    // Two outcomes share this branch: a fault text means damaged bytes and gives
    // kErrorInvalidData, while a readable dump without records leaves the text empty and gives
    // kErrorAssetNotFound.
    if (!ReadDumpRecords(dump.data, dump.size, &records, &fault) || records.empty()) {
        zj::core::GetLog().Write("strings", 3, "Strings dump of asset '%s' is damaged: %s", desc.GetId().GetText(),
                                 records.empty() && fault.empty() ? "it holds no language" : fault.c_str());
        Release(dump);
        return fault.empty() ? zj::core::kErrorAssetNotFound : zj::core::kErrorInvalidData;
    }
    const auto chosen = std::find_if(records.begin(), records.end(),
                                     [&](const CDumpRecord& record) { return record.code.Equals(kNarrow, m_language); });
    // A dump holding "en" and "fr", read under the interface language "de", yields "en", its first
    // record.
    const CDumpRecord& record = chosen != records.end() ? *chosen : records.front();
    // The dump owns the bytes; the table only views them.
    CTable table;
    if (!ReadTable(desc, CDataBlock{dump.data + record.offset, record.size, zj::fs::kBlockMappingView}, &table)) {
        // ReadTable has let go of the view only; the dump behind it is still held here.
        Release(dump);
        return zj::core::kErrorInvalidData;
    }
    CDump entry;
    CopyKey(entry.id, desc.GetId());
    // The table may point into these bytes, so the dump must live as long as the table does.
    entry.block = dump;
    m_tables.push_back(std::move(table));
    m_dumps.push_back(entry);
    return zj::core::kResultOk;
}

Result CStringsFactory::LoadTable(CStringsAssetDesc& desc, std::unique_ptr<CAssetData>& data)
{
    CDataBlock block;
    if (IsBinDumpName(desc.GetFile(0))) {
        if (data != nullptr && data->blockCount > 0) {
            block = data->blocks[0];
            data->blocks[0] = CDataBlock{};
        }
        DisposeAssetData(std::move(data), true);
    } else {
        StringFileTexts texts;
        const CDataBlock* file = data != nullptr && data->blockCount > 0 ? &data->blocks[0] : nullptr;
        if (file == nullptr || !ParseStringFile(file->data, file->size, &texts))
            return zj::core::kErrorInvalidData;
        // Packed with utf32 off, since FindInTables reads the text as 2-byte characters. The
        // source data is disposed of only after packing.
        block = HeapBlock(PackStringTable(texts, false));
        DisposeAssetData(std::move(data), true);
    }
    CTable table;
    if (!ReadTable(desc, block, &table))
        return zj::core::kErrorInvalidData;
    m_tables.push_back(std::move(table));
    return zj::core::kResultOk;
}

bool CStringsFactory::ReadTable(const CXmlAssetDesc& desc, CDataBlock block, CTable* out)
{
    CopyKey(out->id, desc.GetId());
    // An empty block is no failure: the table gets its id but no offsets, so the asset counts as
    // loaded and FindInTables never reaches the null block.
    if (block.data == nullptr || block.size == 0) {
        zj::core::GetLog().Write("res", 2, "Strings container is empty.");
        Release(block);
        out->block = CDataBlock{};
        return true;
    }
    std::string fault;
    if (!ReadStringTable(block.data, block.size, &out->offsets, &fault)) {
        zj::core::GetLog().Write("strings", 3, "Strings table of asset '%s' is damaged: %s", desc.GetId().GetText(),
                                 fault.c_str());
        Release(block);
        return false;
    }
    // The offsets count from the start of the text, not from an address, so they stay valid if the
    // table moves to an aligned copy.
    out->block = AlignedTable(block);
    return true;
}

CDataBlock CStringsFactory::BuildDump(const CStringsAssetDesc& desc, bool utf32) const
{
    CResourceManager* manager = GetResourceManager();
    const CStringsContainerHelper* container = desc.GetContainer();
    if (manager == nullptr || container == nullptr || container->GetFiles().empty())
        return CDataBlock{};
    CAssetKey collectionId;
    // The language files are looked up relative to their collection's folder, so the asset must
    // already belong to a collection known to the manager.
    if (manager->FindAssetCollection(desc.GetId(), &collectionId) != zj::core::kResultOk)
        return CDataBlock{};
    const std::shared_ptr<CCollection> collection = manager->FindCollection(collectionId);
    if (collection == nullptr)
        return CDataBlock{};
    std::vector<CDumpLanguage> languages;
    for (const CStringsContainerHelper::CLanguageFile& file : container->GetFiles()) {
        CDataBlock mapped;
        // One file that cannot be mapped or parsed gives up the whole dump; no dump with a
        // language missing is returned.
        if (!zj::fs::GetFileManager().MapFile(collection->GetFolder().Join(zj::core::Utf8ToWide(KeyText(file.file))),
                                              &mapped))
            return CDataBlock{};
        StringFileTexts texts;
        const bool parsed = ParseStringFile(mapped.data, mapped.size, &texts);
        // The mapping ends before the texts are packed, so texts must hold its own copies of what
        // it needs.
        Release(mapped);
        if (!parsed)
            return CDataBlock{};
        languages.push_back(CDumpLanguage{file.language, PackStringTable(texts, utf32)});
    }
    const std::vector<uint8_t> dump = BuildStringsDump(languages);
    return dump.empty() ? CDataBlock{} : HeapBlock(dump);
}

Result CStringsFactory::ReleaseResource(const zj::core::CKeyString& id)
{
    const auto table =
        std::find_if(m_tables.begin(), m_tables.end(), [&](const CTable& each) { return each.id.Equals(kNarrow, id); });
    if (table == m_tables.end())
        return zj::core::kErrorAssetNotFound;
    // The table goes first, as its block may lie inside the dump released below.
    Release(table->block);
    m_tables.erase(table);
    const auto dump =
        std::find_if(m_dumps.begin(), m_dumps.end(), [&](const CDump& each) { return each.id.Equals(kNarrow, id); });
    // Assets loaded by LoadTable have no dump, so finding none is normal.
    if (dump != m_dumps.end()) {
        Release(dump->block);
        m_dumps.erase(dump);
    }
    return zj::core::kResultOk;
}

Result CStringsFactory::ReleaseAll()
{
    for (CTable& table : m_tables)
        Release(table.block);
    for (CDump& dump : m_dumps)
        Release(dump.block);
    m_tables.clear();
    m_dumps.clear();
    return zj::core::kResultOk;
}

Result CStringsFactory::PrepareDataForPackaginge(CXmlAssetDesc* desc, CAssetData* data, bool utf32)
{
    if (desc == nullptr)
        return zj::core::kErrorNull;
    auto* strings = dynamic_cast<CStringsAssetDesc*>(desc);
    if (strings == nullptr || !IsType(*desc, zj::core::kAssetKindStrings2)) {
        zj::core::GetLog().Write("strings", 3, "Incompatible type for asset '%s'", desc->GetId().GetText());
        return zj::core::kErrorAssetNotFound;
    }
    // The bytes in block 0 are not used: BuildDump reads the files from disk again. Only the
    // file's name joins the container, and the block is freed to make room for the dump.
    if (data != nullptr && data->blockCount > 0) {
        strings->UseContainer().AddFile(strings->GetFile(0));
        Release(data->blocks[0]);
    }
    const CDataBlock dump = BuildDump(*strings, utf32);
    strings->DropContainer();
    if (dump.data == nullptr)
        return zj::core::kErrorInvalidData;
    // Without data to receive it the dump is freed, so such a call only proves that it can be
    // built and renames the file.
    if (data != nullptr) {
        data->blocks[0] = dump;
        data->blockCount = 1;
    } else {
        delete[] dump.data;
    }
    CResourceManager* manager = GetResourceManager();
    const std::string name = std::string(KeyText(desc->GetId())) + "_" +
                             std::string(manager != nullptr ? KeyText(manager->GetProfile()) : "") + ".xml";
    // The marked name makes LoadDump take the block as a ready dump. Id "menu" with profile "pc"
    // gives "_b_menu_pc.xml".
    desc->SetFile(0, MakeBinDumpName(MakeKey(name)));
    return zj::core::kResultOk;
}

const char16_t* CStringsFactory::FindInTables(int32_t number) const
{
    for (auto table = m_tables.rbegin(); table != m_tables.rend(); ++table) {
        const auto found = table->offsets.find(number);
        // The text starts 4 bytes into the block and offsets count 2-byte characters, so offset 10
        // lies at byte 4 + 20 = 24.
        if (found != table->offsets.end())
            return reinterpret_cast<const char16_t*>(table->block.data + 4) + found->second;
    }
    return nullptr;
}

const char16_t* CStringsFactory::GetString(int32_t number)
{
    if (number == 0)
        return u"";
    // An answer from the external source returns before the log flag is looked at, so only table
    // lookups are logged.
    if (m_source != nullptr) {
        if (const char16_t* text = m_source->GetString(number))
            return text;
    }
    const char16_t* text = FindInTables(number);
    if (m_log)
        zj::core::GetLog().Write("sre", 1, text != nullptr ? "String %d - OK." : "String %d - failed.", number);
    if (text != nullptr)
        return text;
    char narrow[kNotFoundCapacity + 1];
    const int length = std::snprintf(narrow, sizeof(narrow), "! string %i is not found !", number);
    // Running up to and including length copies the terminating zero as well.
    for (int i = 0; i <= length && i <= static_cast<int>(kNotFoundCapacity); ++i)
        m_notFound[i] = static_cast<char16_t>(narrow[i]);
    return m_notFound;
}

// Scans once from left to right. With string 5 being "Go", "$5 $$ $x" becomes "Go $ x": the digits
// are replaced, the pair shrinks to one sign, and the lone sign adds nothing. Each result of
// GetString is appended at once, so a later miss may overwrite the shared buffer.
std::u16string CStringsFactory::ExpandStringRefs(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const char16_t c = text[at++];
        if (c != u'$') {
            out.push_back(c);
            continue;
        }
        if (at < text.size() && text[at] == u'$') {
            out.push_back(u'$');
            ++at;
            continue;
        }
        int64_t number = 0;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
            // Clamping at each digit keeps the 64-bit sum from overflowing however long the digit
            // run is: "99999999999" ends as 2147483647, which then goes through the normal lookup.
            number = std::min<int64_t>(number * 10 + (text[at] - u'0'), std::numeric_limits<int32_t>::max());
            ++at;
        }
        // No digits reads as 0, the empty text.
        out += GetString(static_cast<int32_t>(number));
    }
    return out;
}

std::u16string CStringsFactory::ExpandStringRefsAnsi(std::string_view text)
{
    return ExpandStringRefs(zj::core::AnsiToWide(text));
}

CStringsFactory* CreateStringsFactory()
{
    // A repeated call returns the existing factory with its loaded tables and its first language
    // and log flag.
    if (g_factory == nullptr)
        g_factory = std::make_unique<CStringsFactory>();
    return g_factory.get();
}

CStringsFactory* GetStringsFactory() { return g_factory.get(); }

// The pointer is cleared before the object is deleted, so GetStringsFactory already answers null
// while the destructor runs.
void DestroyStringsFactory() { g_factory.reset(); }

} // namespace zj::res
