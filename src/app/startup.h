#pragma once

#include <QString>

// What the entry point does before any window or core object exists.
namespace Startup {

inline constexpr auto kSettingsFileName = "VELKOptions.xml";
inline constexpr auto kLockPrefix = "VelkChatMutex0001";

// The folder of the program, with a trailing separator; created when missing.
QString NormaliseProgramFolder(const QString& folder);

// Creates VELKOptions.xml with the empty root when it does not exist. False when it could not be created.
bool BootstrapSettingsFile(const QString& programFolder);

// The two ports read straight from the file with a short-lived reader of its own: "UDP_TCP", "7550_7551" by
// default. The settings document proper is not loaded yet at this point.
QString ReadPortPair(const QString& programFolder);

QString InstanceLockName(const QString& portPair);

} // namespace Startup
