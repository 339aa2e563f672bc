#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace updater {

// A checked file as it was when it was recorded.
struct LeftoverFile {
    uint64_t size = 0;
    std::string sha256; // lower-case hexadecimal
};

// The files of a download folder that came from a package which passed the package
// check, by path relative to the folder ("\" between the parts). Kept beside the folder
// as JSON, {"files": [{"path": ..., "size": ..., "sha256": ...}]}, so that a later run
// moves only those files, and only while they are unchanged.
class CLeftoverRecord {
public:
    // Reads the record; false, and an empty record, when it is missing or unreadable.
    bool Load(const std::string& path);
    // Writes it crash-safely; false when it cannot be written.
    bool Save(const std::string& path) const;

    // Records the file folder + "\" + relative as it is now; false when it cannot be read.
    bool AddFile(const std::string& folder, const std::string& relative);
    // True when that file is recorded with its present size and digest.
    bool Matches(const std::string& folder, const std::string& relative) const;
    void Remove(const std::string& relative) { m_files.erase(relative); }

    bool IsEmpty() const { return m_files.empty(); }
    const std::map<std::string, LeftoverFile>& Files() const { return m_files; }

private:
    std::map<std::string, LeftoverFile> m_files;
};

// The SHA-256 of the file's bytes in lower-case hexadecimal; empty when it cannot be read.
std::string FileSha256(const std::string& path);

// Deletes every entry below the folder that is no file the record names with its
// present size and digest (links, names that are not UTF-8 or hold a "\" included),
// and drops the record's entries whose files are gone. Returns the deleted entries'
// relative paths; folders stay.
std::vector<std::string> DropUncheckedFiles(const std::string& folder, CLeftoverRecord* record);

} // namespace updater
