#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/SerialDevices.h"

namespace {

TEST(SerialDevices, FindsTheByIdAliasOfADevice) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString device = folder.filePath(QStringLiteral("ttyUSB7"));
    QFile file(device);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QDir(folder.path()).mkdir(QStringLiteral("by-id"));
    const QString alias = folder.filePath(QStringLiteral("by-id/usb-FTDI_FT232R_A1-if00-port0"));
    ASSERT_TRUE(QFile::link(device, alias));
    EXPECT_EQ(nv7::StableAliasOf(device, folder.filePath(QStringLiteral("by-id"))), alias);
    EXPECT_EQ(nv7::StableAliasOf(folder.filePath(QStringLiteral("other")),
                                 folder.filePath(QStringLiteral("by-id"))),
              QString());
}

}  // namespace
