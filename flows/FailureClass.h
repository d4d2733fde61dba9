#pragma once

#include <cstdint>

namespace nv7 {

// Where an update failed, for the advice that ends an NG run.
enum class FailureClass : std::int32_t {
    None = 0,  // no class given: a failure outside the boot-mode steps
    IdCheck = 1,
    Erase = 2,
    Write = 3,
    Verify = 4,
    IfbRestore = 6,
};

}  // namespace nv7
