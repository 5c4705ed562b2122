// The error every failing platform operation raises.
#pragma once

#include <stdexcept>

namespace k738 {

class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace k738
