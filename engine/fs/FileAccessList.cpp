/*
 * Resolves a path by handing it to one proxy or by trying a list of them in order. Mapping and
 * listing both ask PickProxy first and walk the whole list only when it returns false. The list
 * shares ownership of its proxies with the process-wide table. One default list is built on first
 * use and can be dropped and built again.
 */
#include "engine/fs/FileAccessList.h"

namespace zj::fs {

namespace {

std::unique_ptr<CFileAccessList> g_defaultList;

} // namespace

void CFileAccessList::Add(std::shared_ptr<CFileAccessProxy> proxy)
{
    m_proxies.push_back(std::move(proxy));
}

std::shared_ptr<CFileAccessProxy> CFileAccessList::GetProxy(int32_t index) const
{
    if (index < 0 || index >= GetSize())
        return nullptr;
    return m_proxies[static_cast<size_t>(index)];
}

bool CFileAccessList::PickProxy(const CPath& path, int32_t index, std::shared_ptr<CFileAccessProxy>* picked) const
{
    if (!path.IsRelative()) {
        *picked = GetFileAccessProxy(kLocationUnspecified);
        return true;
    }
    if (index >= 0 && index < GetSize()) {
        *picked = GetProxy(index);
        return true;
    }
    // True with an empty *picked still ends the search: kind 4 in a list of two gives no proxy, so
    // MapFile returns false and ListFiles adds nothing, without trying the others.
    if (path.GetKind() != 0) {
        *picked = GetProxy(path.GetKind());
        return true;
    }
    return false;
}

bool CFileAccessList::MapFile(const CPath& path, CDataBlock* block, int32_t index) const
{
    std::shared_ptr<CFileAccessProxy> picked;
    if (PickProxy(path, index, &picked))
        return picked && picked->MapFile(path, block);
    for (const auto& proxy : m_proxies) {
        if (proxy && proxy->MapFile(path, block))
            return true;
    }
    return false;
}

void CFileAccessList::ListFiles(std::vector<FileEntry>* out, const CPath& folder, const std::u16string& mask,
                                bool recursive, int32_t index) const
{
    std::shared_ptr<CFileAccessProxy> picked;
    if (PickProxy(folder, index, &picked)) {
        ListFilesThrough(picked, out, folder, mask, recursive);
        return;
    }
    for (const auto& proxy : m_proxies)
        ListFilesThrough(proxy, out, folder, mask, recursive);
}

void CFileAccessList::ListFilesIn(std::vector<FileEntry>* out, const CPath& folder, const std::u16string& mask,
                                  bool recursive, const std::vector<int32_t>& indices) const
{
    // An index outside the list is not skipped: -1 sends ListFiles on to the location kind and
    // then to the whole list. A repeated index repeats its entries.
    for (int32_t index : indices)
        ListFiles(out, folder, mask, recursive, index);
}

void CFileAccessList::ListFilesThrough(const std::shared_ptr<CFileAccessProxy>& proxy, std::vector<FileEntry>* out,
                                       const CPath& folder, const std::u16string& mask, bool recursive)
{
    if (proxy && out != nullptr)
        proxy->ListFiles(out, folder, mask, recursive);
}

CFileAccessList& GetDefaultFileAccessList()
{
    if (!g_defaultList) {
        g_defaultList = std::make_unique<CFileAccessList>();
        BuildDefaultFileAccessList(g_defaultList.get());
    }
    return *g_defaultList;
}

void BuildDefaultFileAccessList(CFileAccessList* list)
{
    CreateFileAccessProxies();
    for (int32_t kind : {kLocationCommonAppData, kLocationWorkingDir}) {
        if (auto proxy = GetFileAccessProxy(kind))
            list->Add(proxy);
    }
}

void DestroyDefaultFileAccessList()
{
    // References from GetDefaultFileAccessList dangle after this; the next call there builds a new
    // list.
    g_defaultList.reset();
}

} // namespace zj::fs
