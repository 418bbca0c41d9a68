#pragma once

#include "services/launcherport.h"

// Starts nothing: the terminal peer and any program that installed no back end.
class SilentLauncher final : public LauncherPort {
public:
    void Start(const QString&, const QString&) override {}
};
