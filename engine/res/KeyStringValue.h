#pragma once

#include "engine/core/KeyString.h"

#include <string_view>

namespace zj::res {

// The identifier field of the resource system: a width-1 key string of capacity 88, a
// 96-byte record (asset ids, type names, file names, collection, package and profile names).
using CAssetKey = zj::core::CKeyStringStorage<88>;

inline constexpr int kNarrow = zj::core::CKeyString::kNarrow;

// The empty identifier, shared.
const zj::core::CKeyString& EmptyKey();

// A width-1 key holding text (cut at 87 bytes on a UTF-8 boundary, with the core's warning).
CAssetKey MakeKey(std::string_view text);

// Copies from into to (width 1); a null from empties to.
void CopyKey(CAssetKey& to, const zj::core::CKeyString* from);
inline void CopyKey(CAssetKey& to, const zj::core::CKeyString& from) { CopyKey(to, &from); }

// The key's characters as a view (width 1).
inline std::string_view KeyText(const zj::core::CKeyString& key)
{
    return std::string_view(key.GetText(), key.GetLength());
}

// Stores an XML attribute value into an identifier field. A value of 88 bytes or more is
// reported on channel "xml" and cut to its longest prefix of at most 87 bytes that ends
// on a UTF-8 character boundary.
void ReadKeyStringValue(std::string_view value, CAssetKey& out);

} // namespace zj::res
