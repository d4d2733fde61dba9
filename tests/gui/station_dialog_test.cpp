// The station settings: the dialog behind ファイル → ステーション設定..., and
// what it sets kept for the next start of the window.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "GuiTestSupport.h"
#include "app/SDIMAIN.h"
#include "dialogs/StationDlg.h"
#include "support/FakeServices.h"

namespace {

// Opens a main window on the given settings file, with the search at start switched off. The
// message box is only lent by address and must outlive the window. Calling this twice with one
// file plays the part of a restart.
std::unique_ptr<nv7::TRXProgAppForm> windowWithSettings(const QString& file,
                                                        nv7test::RecordingMessageBox& box) {
    nv7::WindowServices services;
    services.startupSearch = false;
    services.messageBox = &box;
    services.stationSettingsFile = file;
    return std::make_unique<nv7::TRXProgAppForm>(std::move(services));
}

TEST(StationDialogTest, WhatTheOperatorSetsIsKeptForTheNextStart) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("station.ini"));
    nv7test::RecordingMessageBox box;
    auto form = windowWithSettings(file, box);
    // Nothing stored: the prompt, the 10 s limit and the default file.
    EXPECT_TRUE(form->Station.powerCycle.command.isEmpty());
    EXPECT_EQ(form->Station.powerCycle.timeoutSeconds, 10);
    EXPECT_EQ(form->Station.unitGoneSeconds, 3);
    EXPECT_EQ(nv7::RecordFileOf(form->Station), nv7::DefaultRecordFile());
    EXPECT_TRUE(nv7::DefaultRecordFile().endsWith(QStringLiteral("/nv7update/records.csv")));

    // Has to be in place before the menu action is triggered, because the dialog is modal and the
    // handler is what fills it in and closes it.
    nv7test::OnNextModal<nv7::TStationDlg>([](nv7::TStationDlg* dialog) {
        EXPECT_EQ(dialog->EdPowerCycleTimeout->value(), 10);
        // The blanks at both ends are part of the test: the stored command must come back trimmed,
        // with its inner quotes and dollar sign untouched through the settings file.
        dialog->EdPowerCycleCommand->setText(QStringLiteral(" relay-cycle --port \"$NV7_PORT\" "));
        dialog->EdPowerCycleTimeout->setValue(25);
        dialog->EdRecordFile->setText(QStringLiteral("/srv/line/units.csv"));
        EXPECT_EQ(dialog->EdUnitGone->value(), 3);
        dialog->EdUnitGone->setValue(1);
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    form->MnStation->trigger();

    EXPECT_EQ(form->Station.powerCycle.command, QStringLiteral("relay-cycle --port \"$NV7_PORT\""));
    // Destroys the first window before the second is made, so what the second one shows can only
    // have come from the file.
    form.reset();
    auto again = windowWithSettings(file, box);
    EXPECT_EQ(again->Station.powerCycle.command,
              QStringLiteral("relay-cycle --port \"$NV7_PORT\""));
    EXPECT_EQ(again->Station.powerCycle.timeoutSeconds, 25);
    EXPECT_EQ(nv7::RecordFileOf(again->Station), QStringLiteral("/srv/line/units.csv"));
    EXPECT_EQ(again->Station.unitGoneSeconds, 1);

    // キャンセル keeps what was there.
    nv7test::OnNextModal<nv7::TStationDlg>([](nv7::TStationDlg* dialog) {
        dialog->EdPowerCycleCommand->clear();
        QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    });
    again->MnStation->trigger();
    EXPECT_EQ(again->Station.powerCycle.timeoutSeconds, 25);
    // Reads the file directly, which also fixes the section and key name that existing station
    // files depend on.
    QSettings stored(file, QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("Station/PowerCycleTimeout")).toInt(), 25);
}

}  // namespace
