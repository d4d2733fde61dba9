/*
 * Carries the link settings and the window's own settings into the form's fields and back.
 * LoadSettings keeps the whole link record and fills the fields from it; TakeConfig starts from
 * that kept record and overwrites only what the form shows, so LoadSettings has to come first for
 * the other fields to survive. The list boxes and the speed buttons work by index, while the
 * number edits give doubles that are narrowed to the type of each setting. Nothing is written back
 * by the dialog itself: the caller asks for the results.
 */
#include "dialogs/Config1.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "dialogs/DialogButtons.h"
#include "link/CpuTable.h"
#include "link/LinkSpeeds.h"

namespace nv7 {

int CpuIndexOfType(std::int32_t cpuType) {
    return CpuOfType(cpuType).dialogIndex;
}

// An index without a row, such as the −1 of a typed text that matches no item, gives the type that
// a default TFlashWrConfig starts with.
std::int32_t CpuTypeOfIndex(int index) {
    const HostCpu* cpu = FindCpuByDialogIndex(index);
    return cpu ? cpu->type : TFlashWrConfig{}.fCPUType;
}

std::int32_t TruncatedInt32(double value) {
    // A number edit has no limits, so a typed value may lie outside what the
    // setting can hold; it is held to the range instead of being undefined.
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    // Both limits are exact as doubles, so the comparisons lose nothing, and infinities end at a
    // limit too: 1e10 gives 2147483647, while −3.7 passes both checks and gives −3.
    if (truncated <= std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    if (truncated >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(truncated);
}

std::uint8_t TruncatedLowByte(double value) {
    if (!std::isfinite(value))
        return 0;
    // The reduction comes before the cast because converting a double beyond int's range is
    // undefined. The mask then wraps negative values: 300.7 becomes 300 and then 44; −1.5 becomes
    // −1 and then 255.
    const double low = std::fmod(std::trunc(value), 256.0);  // exact, keeps the sign
    return static_cast<std::uint8_t>(static_cast<int>(low) & 0xFF);
}

// Searches by the text instead of asking currentIndex(), which can still name the item chosen
// before when something else has been typed over it.
int TypedItemIndex(const QComboBox* box) {
    return box->findText(box->currentText(), Qt::MatchFixedString);
}

namespace {

UpDownNumberEdit* numberEdit(const char* name, UpDownNumberEdit::Format format, QWidget* parent) {
    auto* edit = new UpDownNumberEdit(format, parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QCheckBox* checkBox(const char* name, const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

std::int32_t flag(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

}  // namespace

TConfigDlg::TConfigDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ConfigDlg"));
    setWindowTitle(tr("環境設定"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(BuildCpuPage(), tr("マイコン設定"));
    PageControl1->addTab(BuildProgramPage(), tr("プログラム設定"));
    PageControl1->setCurrentIndex(0);

    CreateOkCancelButtons(this, QStringLiteral("OK"), OKBtn, CancelBtn);

    auto* buttons = RightAlignedButtonRow(OKBtn, CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
}

QWidget* TConfigDlg::BuildCpuPage() {
    // Made without a parent; addTab() in the constructor hands the page to the tab widget, which
    // then owns it.
    auto* page = new QWidget;
    CBSelCPU = new QComboBox(page);
    CBSelCPU->setObjectName(QStringLiteral("CBSelCPU"));
    CBSelCPU->setEditable(true);
    // NoInsert keeps typed text from being added to the list, so the item indices stay as they
    // were filled in.
    CBSelCPU->setInsertPolicy(QComboBox::NoInsert);
    CBSelCPU->addItems(CpuDialogItems());

    CBRomSize = new QComboBox(page);
    CBRomSize->setObjectName(QStringLiteral("CBRomSize"));
    CBRomSize->setEditable(true);
    CBRomSize->setInsertPolicy(QComboBox::NoInsert);
    // The position in this list is the stored value: an fROMSize of 9 is "128K" and 14 is "512K".
    // Inserting or reordering items would change what existing settings mean, so new ones belong
    // at the end.
    CBRomSize->addItems({"4K", "8K", "12K", "16K", "24K", "32K", "48K", "64K", "96K", "128K",
                         "192K", "256K", "320K", "384K", "512K", "768K", "1M", "1.5M", "2M"});

    EdFreq = numberEdit("EdFreq", UpDownNumberEdit::Format::FixedTwoDecimals, page);
    EdTeibai1 = numberEdit("EdTeibai1", UpDownNumberEdit::Format::Plain, page);
    EdTeibai2 = numberEdit("EdTeibai2", UpDownNumberEdit::Format::Plain, page);
    EdSpeed = numberEdit("EdSpeed", UpDownNumberEdit::Format::Plain, page);
    EdResTime = numberEdit("EdResTime", UpDownNumberEdit::Format::Plain, page);

    auto* frequency = new QHBoxLayout;
    frequency->addWidget(EdFreq, 1);
    frequency->addWidget(new QLabel(QStringLiteral("MHz"), page));

    auto* form = new QFormLayout(page);
    form->addRow(tr("マイコン"), CBSelCPU);
    form->addRow(tr("ROMサイズ"), CBRomSize);
    form->addRow(tr("入力周波数"), frequency);
    form->addRow(tr("逓倍比１"), EdTeibai1);
    form->addRow(tr("逓倍比２"), EdTeibai2);
    form->addRow(tr("通信スピード"), EdSpeed);
    form->addRow(tr("リセット後の待ち時間"), EdResTime);
    return page;
}

QWidget* TConfigDlg::BuildProgramPage() {
    auto* page = new QWidget;
    auto* speedGroup = new QGroupBox(tr("R/Wスピード"), page);
    speedGroup->setObjectName(QStringLiteral("RGProgSpeed"));
    RGProgSpeed = new QButtonGroup(speedGroup);
    auto* speeds = new QGridLayout(speedGroup);
    const QStringList texts = BootBitRateCaptions();
    for (int i = 0; i < texts.size(); ++i) {
        auto* button = new QRadioButton(texts[i], speedGroup);
        // The button's id is the BpsMode it stands for, so the captions must come in the order of
        // that numbering. Five go to a row: id 7 lands in row 1, column 2.
        RGProgSpeed->addButton(button, i);
        speeds->addWidget(button, i / 5, i % 5);
    }

    auto* debugGroup = new QGroupBox(tr("デバッグ表示"), page);
    CBDispDebugInfo = checkBox("CBDispDebugInfo", tr("デバッグ用表示"), debugGroup);
    CBDispTxInfo = checkBox("CBDispTxInfo", tr("送信ログの表示"), debugGroup);
    CBDispRecInfo = checkBox("CBDispRecInfo", tr("受信ログの表示"), debugGroup);
    auto* debug = new QVBoxLayout(debugGroup);
    debug->addWidget(CBDispDebugInfo);
    debug->addWidget(CBDispTxInfo);
    debug->addWidget(CBDispRecInfo);

    auto* initGroup = new QGroupBox(tr("User　Bootモード時"), page);
    CBInit = checkBox("CBInit", tr("初期化"), initGroup);
    CBInitScanMode = checkBox("CBInitScanMode", tr("初期化（ScanMode　J717QS）"), initGroup);
    auto* init = new QVBoxLayout(initGroup);
    init->addWidget(CBInit);
    init->addWidget(CBInitScanMode);

    auto* groups = new QHBoxLayout;
    groups->addWidget(debugGroup);
    groups->addWidget(initGroup);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(speedGroup);
    layout->addLayout(groups);
    layout->addStretch();
    return page;
}

void TConfigDlg::LoadSettings(const TFlashWrConfig& config, const ConfigWindowSettings& window) {
    loaded_ = config;
    if (QAbstractButton* button = RGProgSpeed->button(config.BpsMode)) {
        button->setChecked(true);
    } else {
        // An index without an item shows no choice, and comes back as −1.
        RGProgSpeed->setExclusive(false);
        // An exclusive group does not let its checked button be unchecked, so exclusivity is off
        // during this loop; it has to be on again before the user makes a choice.
        for (QAbstractButton* each : RGProgSpeed->buttons())
            each->setChecked(false);
        RGProgSpeed->setExclusive(true);
    }
    CBDispDebugInfo->setChecked(window.fDispDebugInfo != 0);
    CBDispTxInfo->setChecked(window.fDispTxInfo != 0);
    CBDispRecInfo->setChecked(window.fDispRecInfo != 0);
    EdFreq->setValue(config.freq);
    EdTeibai1->setValue(config.teibai1);
    EdTeibai2->setValue(config.teibai2);
    EdSpeed->setValue(config.BPSspeed);
    EdResTime->setValue(window.ResWaitTime);
    CBInit->setChecked(window.fInit != 0);
    CBInitScanMode->setChecked(window.fInitScanMode != 0);
    CBSelCPU->setCurrentIndex(CpuIndexOfType(config.fCPUType));
    CBRomSize->setCurrentIndex(config.fROMSize);
    // An index outside the list has no item to show, so the edit line is blanked explicitly.
    if (config.fROMSize < 0 || config.fROMSize >= CBRomSize->count())
        CBRomSize->setEditText(QString());
}

TFlashWrConfig TConfigDlg::TakeConfig() const {
    TFlashWrConfig config = loaded_;
    // checkedId() is −1 while no button is checked, and that goes into the record as it is.
    config.BpsMode = RGProgSpeed->checkedId();
    config.freq = static_cast<float>(EdFreq->value());
    config.teibai1 = TruncatedLowByte(EdTeibai1->value());
    config.teibai2 = TruncatedLowByte(EdTeibai2->value());
    config.BPSspeed = TruncatedInt32(EdSpeed->value());
    // A text that matches no CPU item becomes the default type, whereas an unmatched ROM size on
    // the next line is stored as −1.
    config.fCPUType = CpuTypeOfIndex(TypedItemIndex(CBSelCPU));
    config.fROMSize = TypedItemIndex(CBRomSize);
    return config;
}

// All six fields are set, so none of the struct's defaults, such as the 1000 of ResWaitTime,
// remains in the result. A flag loaded as any nonzero value comes back as 1.
ConfigWindowSettings TConfigDlg::TakeWindowSettings() const {
    ConfigWindowSettings window;
    window.fDispDebugInfo = flag(CBDispDebugInfo);
    window.fDispTxInfo = flag(CBDispTxInfo);
    window.fDispRecInfo = flag(CBDispRecInfo);
    window.ResWaitTime = TruncatedInt32(EdResTime->value());
    window.fInit = flag(CBInit);
    window.fInitScanMode = flag(CBInitScanMode);
    return window;
}

}  // namespace nv7
