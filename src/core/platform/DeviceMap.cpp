#include "DeviceMap.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace nalo {

DeviceMap DeviceMap::load(const QString &file)
{
    QSettings ini(file, QSettings::IniFormat);
    // Relative paths in the file are relative to the folder that holds it.
    const QDir base = QFileInfo(file).absoluteDir();
    auto path = [&](const QString &key, const QString &fallback) {
        const QString value = ini.value(key).toString();
        return value.isEmpty() ? fallback : QDir::cleanPath(base.absoluteFilePath(value));
    };
    DeviceMap map;
    map.m_lpt1 = path(QStringLiteral("devices/LPT1"), QStringLiteral("/dev/usb/lp0"));
    map.m_com1 = path(QStringLiteral("devices/COM1"), QStringLiteral("/dev/ttyS0"));
    map.m_com2 = path(QStringLiteral("devices/COM2"), QStringLiteral("/dev/ttyS1"));
    map.m_export = path(QStringLiteral("folders/export"), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    map.m_conversion = path(QStringLiteral("folders/conversion"), QDir::home().absoluteFilePath(QStringLiteral("vbsamp")));
    return map;
}

QString DeviceMap::com(int port) const
{
    return port == 2 ? m_com2 : m_com1;
}

void DeviceMap::write(const QString &file, const QString &lpt1, const QString &com1, const QString &com2,
                      const QString &exportFolder, const QString &conversionFolder)
{
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(QStringLiteral("devices/LPT1"), lpt1);
    ini.setValue(QStringLiteral("devices/COM1"), com1);
    ini.setValue(QStringLiteral("devices/COM2"), com2);
    ini.setValue(QStringLiteral("folders/export"), exportFolder);
    ini.setValue(QStringLiteral("folders/conversion"), conversionFolder);
    ini.sync();
}

} // namespace nalo
