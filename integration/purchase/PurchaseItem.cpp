/*
 * Holds an item's text properties and mirrors them in one small file per purchase id. Setting a
 * property marks the item unsaved; Save then stamps the date, encodes the map with WriteItemFile
 * and writes it, while Load decodes the file over the properties already held. The path comes from
 * the "purchaseId" property, so that must be set before Save, Load or Delete can reach a file. Buy
 * and RequestInfo pass on only the name, by which the process's manager looks the item up again.
 */
#include "integration/purchase/PurchaseItem.h"

#include "engine/core/Log.h"
#include "integration/purchase/PurchaseItemFile.h"
#include "integration/purchase/PurchaseManager.h"
#include "integration/purchase/PurchaseProperties.h"
#include "platform/os/File.h"
#include "platform/os/FileOperations.h"
#include "platform/os/FileSystem.h"
#include "platform/os/WallClock.h"


#include <string_view>
#include <vector>

namespace purchase {

namespace {

constexpr int64_t kTicksPerMillisecond = 10000;

// Through the durable writer, so a crash never leaves half an item file.
bool WriteItemBytes(const std::string& path, const std::string& bytes)
{
    return platform::os::WriteFileDurably(path, bytes.data(), bytes.size());
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes)
{
    platform::os::CFile file;
    if (!file.Open(path, platform::os::kOpenRead))
        return false;
    const int64_t size = file.GetSize();
    // A size of 0 passes and yields no bytes, which ReadItemFile then refuses for want of the
    // magic. The cap also keeps the uint32_t cast below from losing bits.
    if (size < 0 || size > kMaxItemFileBytes)
        return false;
    bytes->resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes->size()) {
        const int64_t read = file.Read(bytes->data() + done, static_cast<uint32_t>(bytes->size() - done));
        // A short read just goes round again; an end or error before the measured size fails the
        // whole read.
        if (read <= 0)
            return false;
        done += static_cast<size_t>(read);
    }
    return true;
}

} // namespace

CPurchaseItem::CPurchaseItem(const std::string& name, const Properties& properties) : m_name(name)
{
    SetProperties(properties);
}

void CPurchaseItem::SetProperty(const std::string& key, const std::string& value)
{
    if (key.empty())
        return;
    // Cleared even when the new value equals the old one, so the next Save writes again.
    m_saved = false;
    m_properties[key] = value;
}

void CPurchaseItem::SetProperties(const Properties& properties)
{
    for (const auto& [key, value] : properties)
        SetProperty(key, value);
}

bool CPurchaseItem::HasProperty(const std::string& key) const
{
    return m_properties.count(key) != 0;
}

std::string CPurchaseItem::GetProperty(const std::string& key) const
{
    const auto found = m_properties.find(key);
    return found != m_properties.end() ? found->second : std::string();
}

std::string CPurchaseItem::GetPurchaseId() const
{
    return GetProperty(kPurchaseId);
}

bool CPurchaseItem::Buy()
{
    return CPurchaseManager::GetInstance().Buy(m_name);
}

bool CPurchaseItem::RequestInfo()
{
    return CPurchaseManager::GetInstance().RequestInfo(m_name);
}

std::string CPurchaseItem::GetFilePath(const std::string& folder) const
{
    const std::string id = GetPurchaseId();
    // The length 3 is spelled out so that the view includes the NUL, at which a plain literal
    // would stop.
    if (id.empty() || id == "." || id == ".." || id.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        return std::string();
    return folder + "/" + id + kItemFileSuffix;
}

bool CPurchaseItem::Save(const std::string& folder)
{
    return SaveAt(folder, platform::os::WallClockTicks());
}

bool CPurchaseItem::SaveAt(const std::string& folder, int64_t wallClockTicks)
{
    if (m_saved)
        return true;
    const int64_t milliseconds = wallClockTicks / kTicksPerMillisecond;
    // Seconds and the remaining milliseconds: 12345670 ticks are 1234 ms, stored as "1:234".
    // SetProperty clears m_saved, so the flag can be set only after this, and a failed write
    // leaves it clear for another try.
    SetProperty(kSaveDate, std::to_string(milliseconds / 1000) + ":" + std::to_string(milliseconds % 1000));
    const std::string path = GetFilePath(folder);
    if (path.empty() || !WriteItemBytes(path, WriteItemFile(m_properties)))
        return false;
    m_saved = true;
    return true;
}

bool CPurchaseItem::Load(const std::string& folder)
{
    const std::string path = GetFilePath(folder);
    std::vector<uint8_t> bytes;
    if (path.empty() || !ReadWhole(path, &bytes))
        return false;
    if (!ReadItemFile(bytes.data(), bytes.size(), &m_properties)) {
        zj::core::GetLog().Write("purchase", 3, "the item file %s is damaged; nothing of it is used", path.c_str());
        return false;
    }
    return true;
}

bool CPurchaseItem::Delete(const std::string& folder)
{
    const std::string path = GetFilePath(folder);
    return !path.empty() && platform::os::DeleteFile(path);
}

} // namespace purchase
