#pragma once

// The key that the statistics client signs its event files with, when the settings name
// none. The client and the local statistics collector both take it from here, so that a
// fresh install and a local collector agree without any setup; a deployment sets its own
// key in the settings ("statistics_app_key").
namespace integration {

inline constexpr char kDefaultStatisticsAppKey[] = "c7840b8edffca407fc223b89f8e28d3f";
inline constexpr unsigned kStatisticsAppKeyLength = 32;

} // namespace integration
