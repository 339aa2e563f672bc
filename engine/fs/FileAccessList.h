#pragma once

#include "engine/fs/FileAccessProxy.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zj::fs {

// An ordered list of proxies through which paths are resolved:
// 1. a path that is not relative goes to the table's unspecified proxy, whatever the list holds;
// 2. else an index in range picks that proxy alone;
// 3. else a path of a non-zero location kind goes to the proxy at that position, if any;
// 4. else mapping takes the first proxy that maps the file, and listing concatenates
//    every proxy's listing in list order, duplicates included.
class CFileAccessList {
public:
    void Add(std::shared_ptr<CFileAccessProxy> proxy);

    int32_t GetSize() const { return static_cast<int32_t>(m_proxies.size()); }
    // Empty for an index outside the list.
    std::shared_ptr<CFileAccessProxy> GetProxy(int32_t index) const;

    // index -1 lets the rules choose.
    bool MapFile(const CPath& path, CDataBlock* block, int32_t index = -1) const;
    // Appends the files of folder that match mask.
    void ListFiles(std::vector<FileEntry>* out, const CPath& folder, const std::u16string& mask, bool recursive,
                   int32_t index = -1) const;
    // ListFiles once per index, in the vector's order.
    void ListFilesIn(std::vector<FileEntry>* out, const CPath& folder, const std::u16string& mask, bool recursive,
                     const std::vector<int32_t>& indices) const;
    static void ListFilesThrough(const std::shared_ptr<CFileAccessProxy>& proxy, std::vector<FileEntry>* out,
                                 const CPath& folder, const std::u16string& mask, bool recursive);

private:
    // Rules 1 to 3: true when one proxy answers alone (*picked may then be empty).
    bool PickProxy(const CPath& path, int32_t index, std::shared_ptr<CFileAccessProxy>* picked) const;

    std::vector<std::shared_ptr<CFileAccessProxy>> m_proxies;
};

// The default list: the shared-folder proxy, then the working-folder proxy. Built on first use.
CFileAccessList& GetDefaultFileAccessList();
// Creates the proxy table and appends its kind-4 and kind-1 proxies, skipping a missing one.
void BuildDefaultFileAccessList(CFileAccessList* list);
// Frees the default list; the proxies stay.
void DestroyDefaultFileAccessList();

} // namespace zj::fs
