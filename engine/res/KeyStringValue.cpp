/*
 * Makes, copies and fills the identifier keys of the resource system, in width 1 throughout. Text
 * from XML is measured before it is stored, so an overlong value is reported and cut here.
 */
#include "engine/res/KeyStringValue.h"

#include "engine/core/Log.h"
#include "engine/core/Unicode.h"

#include <string>

namespace zj::res {

namespace {

constexpr size_t kCapacity = 88;
// A value of 87 bytes is kept whole; one of 88 is logged and cut to 87 or fewer, depending on
// where its last character ends.
constexpr size_t kMaxCharacters = kCapacity - 1;

} // namespace

const zj::core::CKeyString& EmptyKey()
{
    static const CAssetKey empty;
    return empty;
}

CAssetKey MakeKey(std::string_view text)
{
    CAssetKey key;
    key.AssignN(kNarrow, text.data(), text.size());
    return key;
}

void CopyKey(CAssetKey& to, const zj::core::CKeyString* from)
{
    to.Clear(kNarrow);
    if (from != nullptr)
        to.Append(kNarrow, *from);
}

void ReadKeyStringValue(std::string_view value, CAssetKey& out)
{
    size_t kept = value.size();
    if (value.size() >= kCapacity) {
        // Values point into the document and are not terminated: log a copy.
        const std::string text(value);
        zj::core::GetLog().Write("xml", 3, "String length '%s' is too long, must be %d chars", text.c_str(),
                                 static_cast<int>(kCapacity));
        kept = zj::core::Utf8CutPoint(value.data(), value.size(), kMaxCharacters);
    }
    out.AssignN(kNarrow, value.data(), kept);
}

} // namespace zj::res
