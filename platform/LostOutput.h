#pragma once

#include <QString>
#include <functional>

namespace nv7 {

// The outputs of this process that a failed write has stopped: standard
// output, a log, a capture, a record. Each is told once, on standard error
// and in the log; the run goes on to its end (a pipe whose reader left must
// not leave an R/W in boot mode), and the program's exit status says that
// something was lost.
class LostOutput {
  public:
    using Note = std::function<void(const QString& text)>;

    // what names the output ("標準出力", "--capture run.cap"); told only the
    // first time it is reported.
    static void Report(const QString& what, const QString& reason);
    // Whether anything was reported since the process began (or Reset).
    static bool Any();
    // Where the note goes besides standard error: the log of the run that
    // is going on; empty while there is none.
    static void SetLogNote(Note note);
    // For tests: forget what was reported.
    static void Reset();
};

// The system's text for the error number of the last failed call.
QString SystemErrorText(int error);

}  // namespace nv7
