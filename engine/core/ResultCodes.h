#pragma once

#include <cstdint>

// The 32-bit result codes of the engine's resource system and of data-block release.
// Success is 0; errors have the top bit set; notices (0x81...) report "nothing done"
// without being failures. No other codes exist.
namespace zj::core {

using Result = uint32_t;

inline constexpr Result kResultOk = 0;

inline constexpr Result kErrorGeneral = 0x80000000u;
inline constexpr Result kErrorNotMapped = 0x80000001u;        // file not mapped, package not created
inline constexpr Result kErrorNull = 0x80000002u;             // null argument or null data
inline constexpr Result kErrorOwnerNotFound = 0x80000003u;    // profile, collection or package of a description
inline constexpr Result kErrorAssetNotFound = 0x80000004u;    // asset not found or not created
inline constexpr Result kErrorInvalidData = 0x80000006u;
inline constexpr Result kErrorNotAvailable = 0x80000007u;     // not available in this state
inline constexpr Result kErrorPackageNotRegistered = 0x80000008u;
inline constexpr Result kErrorIdNotUnique = 0x80000009u;
inline constexpr Result kErrorEmptyId = 0x8000000Au;

inline constexpr Result kNoticeEmpty = 0x81000001u;           // nothing there
inline constexpr Result kNoticeStillInUse = 0x81000003u;      // other owners still hold it

} // namespace zj::core
