#pragma once

namespace nv7cli {

// Exit statuses every subcommand keeps to.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;      // the operation ran and failed
constexpr int kExitUsageError = 2;  // bad arguments, or an input that cannot be read
// The operation ran and ended OK, but an output (standard output, --log,
// --capture, the record) stopped on a failed write.
constexpr int kExitOutputLost = 3;

// A status with the lost output counted: an OK run that lost output ends 3.
int statusWithLostOutput(int status);

}  // namespace nv7cli
