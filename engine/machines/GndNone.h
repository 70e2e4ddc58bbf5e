#pragma once

#include "Machine.h"

namespace zanto
{

/** GND-NONE: the silent machine. It keeps only its active flag, so a track
    playing it still runs its envelope, delay tail and LFOs. */
class GndNone final : public Machine
{
public:
    void prepare (double, int) override { active = 0; }
    void reset() override {}
    void setParam (int, float) override {}
    void noteOn (float, float) override { active = 1; }
    void noteOff() override { active = 0; }
    void setFrequency (float) override {}
    void render (float*, int) override {}
    bool isActive() const override { return active != 0; }

private:
    int active = 0;
};

} // namespace zanto
