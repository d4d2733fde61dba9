/*
 * Checks the terminal test against a plain file and a pseudo-terminal, so the result does not hang
 * on where the tests run. RedirectedOutput puts a descriptor in the place of standard output for
 * an inner block. The expectations stand after that block, when the old output is back, so a
 * failure message reaches the real output.
 */
#include "platform/Terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Standard output goes to the descriptor for the time this lives.
class RedirectedOutput {
  public:
    explicit RedirectedOutput(int fd) : saved_(::dup(STDOUT_FILENO)) {
        // Text still buffered belongs to the old output; without the flush it would come out in
        // fd.
        std::fflush(stdout);
        ::dup2(fd, STDOUT_FILENO);
    }
    ~RedirectedOutput() {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }

  private:
    int saved_;
};

TEST(StandardOutputIsTerminal, AFileIsNoTerminal) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("out.txt")));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Starts as the wrong answer, so the call itself has to change it.
    bool terminal = true;
    {
        const RedirectedOutput redirected(fd);
        terminal = nv7::StandardOutputIsTerminal();
    }
    ::close(fd);
    EXPECT_FALSE(terminal);
}

TEST(StandardOutputIsTerminal, APseudoTerminalIsOne) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    bool terminal = false;
    {
        const RedirectedOutput redirected(slave);
        terminal = nv7::StandardOutputIsTerminal();
    }
    ::close(slave);
    ::close(master);
    EXPECT_TRUE(terminal);
}

}  // namespace
