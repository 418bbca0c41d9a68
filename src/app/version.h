/*
 * Holds the version texts; the captions repeat the numbers, so change them together.
 */
#pragma once

namespace Version {
inline constexpr auto kVersion = "v1.0.0";
inline constexpr auto kBuild = "438";
inline constexpr auto kMainCaption = "VelkChat v1.0.0.438";
inline constexpr auto kDialogTitle = "VelkChat v1.0.0";
} // namespace Version
