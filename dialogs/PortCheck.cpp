#include "dialogs/PortCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

#include "platform/PortAccess.h"
#include "platform/PortNames.h"

namespace nv7 {

namespace {

const QString kByIdFolder = QStringLiteral("/dev/serial/by-id");
constexpr int kProblemColumn = 7;
constexpr int kProblemWidth = 460;

// A port counts as usable only when it really opens: permissions alone do
// not show a lock or another program holding it.
void tryOpen(SerialDeviceInfo& info) {
    const PortSystemFiles files;
    const PortOpenAttempt attempt = TryOpenPort(info.path, files);
    info.accessible = attempt.step == PortOpenStep::Opened;
    info.problem = PortOpenFailureReason(attempt, info.path, files, ProcessIdentity::Current());
}

QString hex4(quint16 value) {
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

QString comNameOf(const QString& path) {
    const auto number = PortRegistry::instance().numberFor(path);
    return number ? PortNameOf(*number) : QString();
}

}  // namespace

QString StableAliasOf(const QString& path, const QString& byIdFolder) {
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return QString();
    const QDir folder(byIdFolder);
    for (const QFileInfo& link : folder.entryInfoList(QDir::System | QDir::Files)) {
        if (link.canonicalFilePath() == target)
            return link.absoluteFilePath();
    }
    return QString();
}

QString AccessText(bool accessible) {
    return accessible ? QStringLiteral("可") : QStringLiteral("不可");
}

QList<SerialDeviceInfo> ListSerialDevices() {
    PortRegistry::instance().refresh();
    QList<SerialDeviceInfo> devices;
    QStringList seen;
    for (const PortEntry& entry : PortRegistry::instance().presentPorts()) {
        if (!entry.fromEnvironment)
            continue;
        SerialDeviceInfo info;
        info.portName = PortNameOf(entry.number);
        info.path = entry.path;
        info.stableAlias = StableAliasOf(entry.path, kByIdFolder);
        info.description = entry.description;
        tryOpen(info);
        devices << info;
        seen << QFileInfo(entry.path).canonicalFilePath();
    }
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        const QString path = port.systemLocation();
        if (seen.contains(QFileInfo(path).canonicalFilePath()))
            continue;
        SerialDeviceInfo info;
        info.portName = comNameOf(path);
        info.path = path;
        info.stableAlias = StableAliasOf(path, kByIdFolder);
        info.description = port.description();
        if (port.hasVendorIdentifier() && port.hasProductIdentifier())
            info.usbIds =
                hex4(port.vendorIdentifier()) + QLatin1Char(':') + hex4(port.productIdentifier());
        info.serialNumber = port.serialNumber();
        tryOpen(info);
        devices << info;
    }
    return devices;
}

PortCheckDialog::PortCheckDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PortCheckDialog"));
    setWindowTitle(QStringLiteral("ポートの確認"));
    DeviceTable = new QTableWidget(0, 8, this);
    DeviceTable->setObjectName(QStringLiteral("DeviceTable"));
    DeviceTable->setHorizontalHeaderLabels(
        {QStringLiteral("ポート"), QStringLiteral("デバイス"), QStringLiteral("by-id"),
         QStringLiteral("説明"), QStringLiteral("USB VID:PID"), QStringLiteral("シリアル番号"),
         QStringLiteral("アクセス"), QStringLiteral("理由と対処")});
    DeviceTable->setWordWrap(true);
    DeviceTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DeviceTable->verticalHeader()->hide();
    DeviceTable->horizontalHeader()->setStretchLastSection(true);

    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DeviceTable);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(1100, 300);
}

void PortCheckDialog::ShowDevices(const QList<SerialDeviceInfo>& devices) {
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
        DeviceTable->setItem(0, 1,
                             new QTableWidgetItem(QStringLiteral("シリアルデバイスがありません")));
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
