#pragma once

#include <QString>

// Starts what an alert or a received file asks to run: a file, folder or URL opens with the program the
// desktop associates with it, anything else runs as a program with the parameters. Called from the
// launcher's own thread; failures are the back end's to swallow.
class LauncherPort {
public:
    virtual ~LauncherPort() = default;
    virtual void Start(const QString& program, const QString& parameters) = 0;
};
