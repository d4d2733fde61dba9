#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <cstdint>

#include "dialogs/NumberEdit.h"
#include "link/FlashWrConfig.h"

namespace nv7 {

// The settings of "環境設定" that are the main window's own, not the link's;
// the dialog edits the link's in the settings record itself.
struct ConfigWindowSettings {
    std::int32_t fDispDebugInfo = 0;
    std::int32_t fDispTxInfo = 0;
    std::int32_t fDispRecInfo = 0;
    std::int32_t ResWaitTime = 1000;
    std::int32_t fInit = 0;
    std::int32_t fInitScanMode = 0;
};

// The conversions of the dialog, one per kind of field.
// The CPU list's item of a type, and back, by the CPU table's rows; a type or
// item without one is the default CPU's.
int CpuIndexOfType(std::int32_t cpuType);
std::int32_t CpuTypeOfIndex(int index);
std::int32_t TruncatedInt32(double value);    // toward zero, held to the 32-bit range
std::uint8_t TruncatedLowByte(double value);  // toward zero, low 8 bits

// "環境設定": microcontroller and program settings.
class TConfigDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TConfigDlg(QWidget* parent = nullptr);

    void LoadSettings(const TFlashWrConfig& config, const ConfigWindowSettings& window);
    // The record loaded, with the fields the dialog shows as they stand; the
    // ones it does not show (the port and its line) as they came.
    TFlashWrConfig TakeConfig() const;
    ConfigWindowSettings TakeWindowSettings() const;

    QTabWidget* PageControl1;
    QComboBox* CBSelCPU;
    QComboBox* CBRomSize;
    UpDownNumberEdit* EdFreq;
    UpDownNumberEdit* EdTeibai1;
    UpDownNumberEdit* EdTeibai2;
    UpDownNumberEdit* EdSpeed;
    UpDownNumberEdit* EdResTime;
    QButtonGroup* RGProgSpeed;
    QCheckBox* CBDispDebugInfo;
    QCheckBox* CBDispTxInfo;
    QCheckBox* CBDispRecInfo;
    QCheckBox* CBInit;
    QCheckBox* CBInitScanMode;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

  private:
    QWidget* BuildCpuPage();
    QWidget* BuildProgramPage();

    TFlashWrConfig loaded_;
};

// The index of an editable combo box's text among its items, regardless of
// case; −1 for text typed by hand that matches none.
int TypedItemIndex(const QComboBox* box);

}  // namespace nv7
