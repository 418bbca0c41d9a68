#pragma once

#include "services/soundport.h"

// No sound at all: the terminal peer and any program that installed no back end.
class SilentSound final : public SoundPort {
public:
    void PlayWave(const QString&) override {}
    void PlayTone(int, int) override {}
};
