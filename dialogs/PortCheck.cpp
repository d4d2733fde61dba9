#include "dialogs/PortCheck.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "platform/PortNames.h"

namespace nv7 {

namespace {

constexpr int kProblemColumn = 7;
constexpr int kProblemWidth = 460;

}  // namespace

QString AccessText(bool accessible) {
    return accessible ? PortCheckDialog::tr("可") : PortCheckDialog::tr("不可");
}

PortCheckDialog::PortCheckDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PortCheckDialog"));
    setWindowTitle(tr("ポートの確認"));
    DeviceTable = new QTableWidget(0, 8, this);
    DeviceTable->setObjectName(QStringLiteral("DeviceTable"));
    DeviceTable->setHorizontalHeaderLabels({tr("ポート"), tr("デバイス"), QStringLiteral("by-id"),
                                            tr("説明"), QStringLiteral("USB VID:PID"),
                                            tr("シリアル番号"), tr("アクセス"), tr("理由と対処")});
    DeviceTable->setWordWrap(true);
    DeviceTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DeviceTable->verticalHeader()->hide();
    DeviceTable->horizontalHeader()->setStretchLastSection(true);

    auto* close = new QPushButton(tr("閉じる"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DeviceTable);
    layout->addWidget(close, 0, Qt::AlignRight);
    // As wide as the table would like, but within the screen, frame
    // included: on 1024x768 the close button must stay in view, and the
    // table scrolls sideways instead.
    constexpr int kWantedWidth = 1100;
    constexpr int kFrameAllowance = 24;
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() - kFrameAllowance : kWantedWidth;
    resize(std::min(kWantedWidth, room), 300);
}

void PortCheckDialog::ShowDevices(const QList<SerialDeviceInfo>& listed) {
    // By port number, as the operator counts them (COM2 before COM10); a
    // device without a number goes last.
    QList<SerialDeviceInfo> devices = listed;
    std::stable_sort(devices.begin(), devices.end(),
                     [](const SerialDeviceInfo& a, const SerialDeviceInfo& b) {
                         const int none = std::numeric_limits<int>::max();
                         return PortNumberOf(a.portName).value_or(none) <
                                PortNumberOf(b.portName).value_or(none);
                     });
    DeviceTable->setRowCount(0);
    for (const SerialDeviceInfo& device : devices) {
        const int row = DeviceTable->rowCount();
        DeviceTable->insertRow(row);
        const QStringList cells = {device.portName,
                                   device.path,
                                   device.stableAlias,
                                   device.description,
                                   device.usbIds,
                                   device.serialNumber,
                                   AccessText(device.accessible),
                                   device.problem};
        for (int column = 0; column < cells.size(); ++column)
            DeviceTable->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    if (devices.isEmpty()) {
        DeviceTable->insertRow(0);
        DeviceTable->setItem(0, 1, new QTableWidgetItem(tr("シリアルデバイスがありません")));
    }
    DeviceTable->resizeColumnsToContents();
    // The reasons are sentences: wrap them in a column of readable width.
    DeviceTable->setColumnWidth(kProblemColumn, kProblemWidth);
    DeviceTable->resizeRowsToContents();
}

void ShowPortCheck(QWidget* parent) {
    PortCheckDialog dialog(parent);
    dialog.ShowDevices(ListSerialDevices());
    dialog.exec();
}

}  // namespace nv7
