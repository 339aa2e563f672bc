/*
 * Keeps the pool in which settings nodes share equal attribute texts. Interning finds or adds a
 * string without marking it as used; its first reference adds its bytes to the referenced total,
 * and its last release takes them off and may start a collection that erases the unused strings.
 * The decision to collect rests on the two byte totals alone, so they must change together with
 * the sets and use counts.
 */
#include "engine/core/SettingsString.h"

#include "engine/core/Log.h"

#include <set>

namespace zj::core {
namespace {

constexpr uint32_t kCollectAboveBytes = 4096;
constexpr uint32_t kCollectAbovePercentUnused = 10;
// Strings of length 0 to 15 have a set each; all longer ones share the last.
constexpr size_t kSetCount = 17;

// Being transparent, it lets find take a string view, so looking up a text builds no temporary
// pool string.
struct ByText {
    using is_transparent = void;
    bool operator()(const CSettingsRefCountedConstString& a, const CSettingsRefCountedConstString& b) const
    {
        return a.GetText() < b.GetText();
    }
    bool operator()(const CSettingsRefCountedConstString& a, std::string_view b) const { return a.GetText() < b; }
    bool operator()(std::string_view a, const CSettingsRefCountedConstString& b) const { return a < b.GetText(); }
};

struct CStringPool {
    std::set<CSettingsRefCountedConstString, ByText> sets[kSetCount];
    uint32_t poolBytes = 0;
    uint32_t referencedBytes = 0;
};

// Never destroyed: settings trees that outlive static destruction still release into it.
CStringPool& Pool()
{
    static CStringPool* const pool = new CStringPool;
    return *pool;
}

size_t SetIndex(size_t length)
{
    return length < kSetCount - 1 ? length : kSetCount - 1;
}

uint32_t Bytes(const std::string& text)
{
    return static_cast<uint32_t>(text.size() + 1);
}

bool ShouldCollect(const CStringPool& pool)
{
    if (pool.poolBytes <= kCollectAboveBytes)
        return false;
    // With 5000 bytes pooled and 4500 referenced, 500 * 100 / 5000 is 10, which is not above the
    // limit; with 4400 referenced it is 12 and the pool is collected.
    const uint64_t unused = pool.poolBytes - pool.referencedBytes;
    return unused * 100 / pool.poolBytes > kCollectAbovePercentUnused;
}

} // namespace

const CSettingsRefCountedConstString* CSettingsRefCountedConstString::Intern(std::string_view text)
{
    CStringPool& pool = Pool();
    auto& set = pool.sets[SetIndex(text.size())];
    const auto found = set.find(text);
    if (found != set.end())
        return &*found;
    // Elements of a std::set do not move, so the returned address stays good until this very
    // string is erased.
    const auto inserted = set.emplace(text).first;
    pool.poolBytes += Bytes(inserted->m_text);
    return &*inserted;
}

void CSettingsRefCountedConstString::AddRef() const
{
    if (m_useCount++ == 0)
        Pool().referencedBytes += Bytes(m_text);
}

void CSettingsRefCountedConstString::Release() const
{
    if (m_useCount == 0 || --m_useCount != 0)
        return;
    CStringPool& pool = Pool();
    pool.referencedBytes -= Bytes(m_text);
    // Has to come last: the collection may destroy this object, so no member may be touched after
    // it.
    if (ShouldCollect(pool))
        Collect();
}

uint32_t CSettingsRefCountedConstString::GetPoolBytes()
{
    return Pool().poolBytes;
}

uint32_t CSettingsRefCountedConstString::GetReferencedBytes()
{
    return Pool().referencedBytes;
}

void CSettingsRefCountedConstString::Collect()
{
    CStringPool& pool = Pool();
    GetLog().Write("core", 0, "CSettingsRefCountedConstString strings gc start. bytes: %u", pool.poolBytes);
    for (auto& set : pool.sets) {
        for (auto it = set.begin(); it != set.end();) {
            if (it->m_useCount == 0) {
                // The size is read before the erase destroys the text.
                pool.poolBytes -= Bytes(it->m_text);
                it = set.erase(it);
            } else {
                ++it;
            }
        }
    }
    GetLog().Write("core", 0, "CSettingsRefCountedConstString strings gc end. bytes: %u", pool.poolBytes);
}

} // namespace zj::core
