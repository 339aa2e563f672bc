#pragma once

// The key that signs every command to the command server, when the settings name none.
// The client and the local command server both take it from here, so a fresh install and
// a local server agree without any setup; a deployment sets its own key in the settings.
namespace integration {

inline constexpr char kDefaultCommandSignKey[] = "5c1f8e2a9b7d4036a1e9f2c84b6d0e73";
inline constexpr unsigned kCommandSignKeyLength = 32;

} // namespace integration
