// The runtime clock.
#pragma once

namespace k738 {

// Local date and time as the runtime clock gives it.
struct LocalClock {
    int year = 0, month = 0, day = 0;
    float secondsSinceMidnight = 0.0f;  // single precision, as the runtime's Timer
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalClock Now() = 0;
};

}  // namespace k738
