/*
 * Keeps a JSON list of files with their sizes and SHA-256 digests, and clears a folder of what the
 * list does not vouch for. AddFile puts a file's present state into the record's map, Save and
 * Load carry the map to and from disk, and Matches compares a file with its entry.
 * DropUncheckedFiles walks the folder, deletes what fails Matches and then drops the entries whose
 * files it did not meet. The record must be loaded or filled before that walk, since with an empty
 * one no file matches.
 */
#include "updater/LeftoverRecord.h"

#include "updater/TextConversion.h"
#include "updater/WholeFile.h"

#include "platform/os/File.h"
#include "platform/os/FileSystem.h"

#include <json/json.h>
#include <openssl/evp.h>

#include <memory>
#include <set>

namespace updater {

namespace {

// A record names the files of one package tree; a larger one is not ours.
constexpr int64_t kMaxRecordBytes = 16 * 1024 * 1024;
constexpr size_t kSha256HexLength = 64;

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Each byte gives two digits, high half first: 0x3F becomes "3f". The 32 bytes of a SHA-256 digest
// thus give the 64 characters that ParseRecord asks for.
std::string Hex(const unsigned char* bytes, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

// Stores entries while it reads, so a failure at a later entry leaves the earlier ones in the map
// for the caller to clear. If a path occurs twice, the last entry wins.
bool ParseRecord(const std::string& text, std::map<std::string, LeftoverFile>* files)
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // JsonCpp throws when values are nested beyond its stack limit, instead of returning false, so
    // both ways of failing must end in the same result.
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    // The object test has to come first, because indexing by name is an error on other non-null
    // values. A missing member reads as null and fails its type test.
    if (!root.isObject() || !root["files"].isArray())
        return false;
    for (const Json::Value& entry : root["files"]) {
        if (!entry.isObject() || !entry["path"].isString() || !entry["size"].isUInt64() || !entry["sha256"].isString())
            return false;
        LeftoverFile file;
        file.size = entry["size"].asUInt64();
        file.sha256 = entry["sha256"].asString();
        // Only the length is checked here. A digest with other characters still loads, but it
        // never equals the lower-case text that FileSha256 makes.
        if (file.sha256.size() != kSha256HexLength)
            return false;
        (*files)[entry["path"].asString()] = file;
    }
    return true;
}

// Whether an entry of the folder may stay: a plain file or folder with a name the
// record can hold.
bool IsPlainEntry(const platform::os::DirEntry& entry)
{
    // A file named "a\b" would get the same relative path as file b in folder a, so the record
    // could not tell the two apart.
    return !entry.isSymlink && IsUtf8Text(entry.name) && entry.name.find('\\') == std::string::npos;
}

// Deletes the entry; a folder (never a link's target) with everything in it.
void DeleteTree(const std::string& path, const platform::os::DirEntry& entry)
{
    if (!entry.isFolder || entry.isSymlink) {
        platform::os::DeleteFile(path);
        return;
    }
    std::vector<platform::os::DirEntry> entries;
    platform::os::ListFolder(path, "*.*", &entries);
    for (const platform::os::DirEntry& inner : entries)
        DeleteTree(path + "\\" + inner.name, inner);
    platform::os::RemoveFolder(path);
}

// Handles one folder level and calls itself for plain subfolders; prefix is that level's path
// below folder, empty at the top, giving paths such as "sub\a.txt". Matching files go into
// present. Everything else is passed to DeleteTree and listed in dropped, a deleted folder as one
// path without its content.
void DropBelow(const std::string& folder, const std::string& prefix, CLeftoverRecord* record,
               std::set<std::string>* present, std::vector<std::string>* dropped)
{
    std::vector<platform::os::DirEntry> entries;
    // A folder that cannot be listed adds nothing to present, so DropUncheckedFiles drops the
    // record's entries below it.
    if (!platform::os::ListFolder(folder + (prefix.empty() ? "" : "\\" + prefix), "*.*", &entries))
        return;
    for (const platform::os::DirEntry& entry : entries) {
        const std::string relative = prefix.empty() ? entry.name : prefix + "\\" + entry.name;
        if (IsPlainEntry(entry) && entry.isFolder) {
            DropBelow(folder, relative, record, present, dropped);
            continue;
        }
        if (IsPlainEntry(entry) && record->Matches(folder, relative)) {
            present->insert(relative);
            continue;
        }
        DeleteTree(folder + "\\" + relative, entry);
        dropped->push_back(relative);
    }
}

} // namespace

std::string FileSha256(const std::string& path)
{
    platform::os::CFile file;
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context || !file.Open(path, platform::os::kOpenRead | platform::os::kOpenNoFollow)
        || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return std::string();
    char chunk[65536];
    for (;;) {
        // Reading in 64 KiB pieces keeps memory use the same for every file size. A negative count
        // is an error and must give an empty text, not the digest of the part read so far.
        const int64_t read = file.Read(chunk, sizeof(chunk));
        if (read < 0)
            return std::string();
        if (read == 0)
            break;
        if (EVP_DigestUpdate(context.get(), chunk, static_cast<size_t>(read)) != 1)
            return std::string();
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return std::string();
    return Hex(digest, length);
}

bool CLeftoverRecord::Load(const std::string& path)
{
    m_files.clear();
    std::string text;
    if (ReadWholeFile(path, kMaxRecordBytes, &text) && ParseRecord(text, &m_files))
        return true;
    // ParseRecord may have stored some entries before it failed, and a partly read record must not
    // vouch for files.
    m_files.clear();
    return false;
}

bool CLeftoverRecord::Save(const std::string& path) const
{
    Json::Value root;
    root["files"] = Json::Value(Json::arrayValue);
    for (const auto& [relative, file] : m_files) {
        Json::Value entry;
        entry["path"] = relative;
        entry["size"] = Json::UInt64(file.size);
        entry["sha256"] = file.sha256;
        root["files"].append(entry);
    }
    return WriteFileReplacing(path, Json::writeString(Json::StreamWriterBuilder(), root) + "\n");
}

bool CLeftoverRecord::AddFile(const std::string& folder, const std::string& relative)
{
    const std::string path = folder + "\\" + relative;
    const platform::os::FileAttributes attributes = platform::os::GetAttributes(path);
    LeftoverFile file;
    file.size = attributes.size;
    file.sha256 = FileSha256(path);
    // The map is touched only after these tests, so a failed call leaves an older entry for the
    // same path as it was, while a successful one replaces it.
    if (!attributes.exists || attributes.isFolder || attributes.isSymlink || file.sha256.empty())
        return false;
    m_files[relative] = file;
    return true;
}

bool CLeftoverRecord::Matches(const std::string& folder, const std::string& relative) const
{
    const auto found = m_files.find(relative);
    if (found == m_files.end())
        return false;
    const std::string path = folder + "\\" + relative;
    const platform::os::FileAttributes attributes = platform::os::GetAttributes(path);
    // The digest comes last, so a file is read only when its size already fits. A failed read
    // gives an empty digest, which equals no entry, because AddFile and ParseRecord both refuse
    // empty ones.
    return attributes.exists && !attributes.isFolder && !attributes.isSymlink
           && attributes.size == found->second.size && FileSha256(path) == found->second.sha256;
}

std::vector<std::string> DropUncheckedFiles(const std::string& folder, CLeftoverRecord* record)
{
    std::set<std::string> present;
    std::vector<std::string> dropped;
    DropBelow(folder, std::string(), record, &present, &dropped);
    // Paths are collected first and removed afterwards, because Remove erases from the same map
    // that the loop is walking.
    std::vector<std::string> gone;
    for (const auto& entry : record->Files()) {
        if (present.count(entry.first) == 0)
            gone.push_back(entry.first);
    }
    for (const std::string& relative : gone)
        record->Remove(relative);
    return dropped;
}

} // namespace updater
