#pragma once

namespace nv7cli {

// Exit statuses every subcommand keeps to.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;      // the operation ran and failed
constexpr int kExitUsageError = 2;  // bad arguments, or an input that cannot be read

}  // namespace nv7cli
