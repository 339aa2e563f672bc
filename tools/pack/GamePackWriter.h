#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zj::tools {

// Builds a game pack (format "ZJP" 2) from named files. Names are stored with "/" as
// separator and A to Z folded to lower case, sorted as the packs' lookups expect, each
// with its key-string hash.
class CGamePackWriter {
public:
    // Adds bytes under name (UTF-16). Refused, with the reason in *error: an empty name,
    // one of 112 units or more, or one that an added file already takes after folding.
    bool AddFile(std::u16string_view name, std::vector<uint8_t> bytes, std::string* error);
    // Adds every file below folder that is not hidden (nor inside a hidden folder) under
    // its path relative to folder. Linked folders are not entered.
    bool AddFolder(const std::string& folder, std::string* error);

    size_t GetFileCount() const { return m_files.size(); }

    // The pack's bytes; false when it would not fit the format's 32-bit sizes.
    bool Write(std::vector<uint8_t>* out, std::string* error) const;
    // Written to a temporary file beside path, then renamed over it.
    bool WriteFile(const std::string& path, std::string* error) const;

private:
    struct NameOrder {
        bool operator()(const std::u16string& a, const std::u16string& b) const;
    };

    bool AddFolderFiles(const std::string& root, const std::string& relative, std::string* error);

    // Stored name -> bytes, in the order the entries are written.
    std::map<std::u16string, std::vector<uint8_t>, NameOrder> m_files;
};

} // namespace zj::tools
