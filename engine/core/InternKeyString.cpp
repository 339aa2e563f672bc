#include "engine/core/InternKeyString.h"

#include "engine/core/BlockChain.h"

#include <new>
#include <set>

namespace zj::core {
namespace {

// A key string placed in arena memory with room for its capacity behind the header.
class CInternedKey : public CKeyString {
public:
    explicit CInternedKey(uint16_t capacity) : CKeyString(0, capacity, 0) {}
};

struct ByText {
    bool operator()(const CKeyString* a, const CKeyString* b) const
    {
        return a->Compare(CKeyString::kNarrow, *b) < 0;
    }
};

struct CInternSet {
    std::set<const CKeyString*, ByText> keys;
    CMemoryBlock* chain = nullptr;
};

// Never destroyed: interned names are read by objects torn down at exit.
CInternSet& Interned()
{
    static CInternSet* const set = new CInternSet;
    return *set;
}

const CKeyString* MakeCopy(CInternSet& set, const CKeyString& key)
{
    const uint32_t length = key.GetLength();
    const uint32_t capacity = length == 0 ? 2 : length + 1;
    if (capacity > 0xFFFF)
        return nullptr;
    // Rounded up to the header's 2-byte alignment, so every record in a block stays aligned.
    const uint32_t size = (static_cast<uint32_t>(CKeyString::kHeaderSize) + capacity + 1) & ~1u;
    void* memory = AllocateFromBlockChain(&set.chain, kInternBlockSize, size);
    if (memory == nullptr)
        return nullptr;
    auto* copy = new (memory) CInternedKey(static_cast<uint16_t>(capacity));
    copy->AssignN(CKeyString::kNarrow, key.GetData(), length);
    copy->ComputeHash(CKeyString::kNarrow);
    return copy;
}

} // namespace

const CKeyString* InternKeyString(const CKeyString& key)
{
    CInternSet& set = Interned();
    const auto found = set.keys.find(&key);
    if (found != set.keys.end())
        return *found;
    const CKeyString* copy = MakeCopy(set, key);
    if (copy != nullptr)
        set.keys.insert(copy);
    return copy;
}

} // namespace zj::core
