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

// The settings that "環境設定" shows and edits: fields of the settings
// record and of the main window, by their own names; the record gives the
// defaults.
struct ConfigSettings {
    std::int32_t BpsMode = TFlashWrConfig{}.BpsMode;
    std::int32_t fDispDebugInfo = 0;
    std::int32_t fDispTxInfo = 0;
    std::int32_t fDispRecInfo = 0;
    float freq = TFlashWrConfig{}.freq;
    std::uint8_t teibai1 = TFlashWrConfig{}.teibai1;
    std::uint8_t teibai2 = TFlashWrConfig{}.teibai2;
    std::int32_t BPSspeed = TFlashWrConfig{}.BPSspeed;
    std::int32_t ResWaitTime = 1000;
    std::int32_t fInit = 0;
    std::int32_t fInitScanMode = 0;
    std::int32_t fCPUType = TFlashWrConfig{}.fCPUType;
    std::int32_t fROMSize = TFlashWrConfig{}.fROMSize;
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

    void LoadSettings(const ConfigSettings& settings);
    ConfigSettings TakeSettings() const;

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
};

// The index of an editable combo box's text among its items, regardless of
// case; −1 for text typed by hand that matches none.
int TypedItemIndex(const QComboBox* box);

}  // namespace nv7
