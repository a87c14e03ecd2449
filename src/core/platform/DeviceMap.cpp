/*
 * Reads the printers, serial ports and folders of a computer from an INI file, and writes the
 * basic ones back. load settles each setting once, as the value given, a default or an empty
 * string, and the accessors then look only at the finished map. An empty printer or port means the
 * computer has none, which lpt1 and the throwing com turn into a NaloError.
 */
#include "platform/DeviceMap.h"

#include "platform/PrintQueue.h"
#include "shared/NaloError.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace nalo {

namespace {

QString iniProblem(QSettings::Status status)
{
    // Asked only after NoError is ruled out, so whatever is not a format error is a failure to
    // read or write.
    return status == QSettings::FormatError ? QStringLiteral("格式錯誤") : QStringLiteral("無法讀寫");
}

} // namespace

DeviceMap DeviceMap::load(const QString &file)
{
    QSettings ini(file, QSettings::IniFormat);
    // A file that does not exist is no error to QSettings: its keys are simply missing, and the
    // defaults below apply.
    if (ini.status() != QSettings::NoError)
        throw NaloError(
            err::PathFileAccess,
            QStringLiteral("裝置設定檔 %1 %2").arg(QFileInfo(file).absoluteFilePath(), iniProblem(ini.status())));
    const QDir base = QFileInfo(file).absoluteDir();
    const auto text = [&](const QString &key) {
        const QVariant raw = ini.value(key);
        // An unquoted comma makes QSettings read a list; a path may well hold one.
        return raw.typeId() == QMetaType::QStringList ? raw.toStringList().join(u',') : raw.toString();
    };
    auto path = [&](const QString &key, const QString &fallback, bool queueAllowed = false) {
        const QString value = text(key);
        if (value.isEmpty())
            return fallback;
        // A print queue is a name, not a path of this folder.
        if (queueAllowed && isPrintQueue(value))
            return value;
        // Relative values start from the INI file's folder, not the working directory: ../out in
        // /etc/nalo/a.ini gives /etc/out. An absolute value keeps its place.
        return QDir::cleanPath(base.absoluteFilePath(value));
    };
    DeviceMap map;
    const QString lpt1 = QStringLiteral("devices/LPT1");
    // text gives an empty string both for a missing key and for a blank one, so contains tells
    // them apart: missing means /dev/usb/lp0, blank means no printer.
    map.m_lpt1 = ini.contains(lpt1) && text(lpt1).trimmed().isEmpty()
                     ? QString()
                     : path(lpt1, QStringLiteral("/dev/usb/lp0"), true);
    // Unlike LPT1, an empty RECEIPT= falls back to the default device.
    map.m_receipt = path(QStringLiteral("devices/RECEIPT"), QStringLiteral("/dev/usb/lp1"), true);
    // A serial port mapped to nothing is not there; an empty folder takes the default, as before.
    const auto port = [&](const QString &key, const QString &fallback) {
        return ini.contains(key) && text(key).trimmed().isEmpty() ? QString() : path(key, fallback);
    };
    // Ports are never taken for queue names: a bare ttyUSB0 becomes a file beside the INI file, so
    // a device needs its full path.
    map.m_com1 = port(QStringLiteral("devices/COM1"), QStringLiteral("/dev/ttyS0"));
    map.m_com2 = port(QStringLiteral("devices/COM2"), QStringLiteral("/dev/ttyS1"));
    map.m_export =
        path(QStringLiteral("folders/export"), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    map.m_conversion =
        path(QStringLiteral("folders/conversion"), QDir::home().absoluteFilePath(QStringLiteral("vbsamp")));
    map.m_einvoice = path(QStringLiteral("folders/einvoice"), base.absoluteFilePath(QStringLiteral("einvoice")));
    // No default folder: the map holds an empty string until one is set.
    map.m_turnkey = path(QStringLiteral("folders/turnkey"), QString());
    map.m_migSchema = path(QStringLiteral("folders/mig-schema"), QString());
    // A connection string, not a path: resolving it against the INI file's folder would spoil it.
    map.m_history = text(QStringLiteral("history/database")).trimmed();
    map.m_turnkeyDownload = path(QStringLiteral("folders/turnkey-download"), QString());
    map.m_booklets = path(QStringLiteral("folders/booklets"), QString());
    // Only yes, in upper or lower case, turns this on; 1 or true count as no.
    map.m_ownHeadOffice =
        text(QStringLiteral("einvoice/own-head-office")).trimmed().compare(QLatin1String("yes"), Qt::CaseInsensitive)
        == 0;
    if (const QString margin = text(QStringLiteral("einvoice/booklet-margin")).trimmed(); !margin.isEmpty()) {
        bool ok = false;
        map.m_bookletMargin = margin.toInt(&ok);
        // toInt gives 0 for text it cannot read, so without ok a margin of "abc" would pass as 0.
        // Both 0 and 100 are accepted.
        if (!ok || map.m_bookletMargin < 0 || map.m_bookletMargin > 100)
            throw NaloError(err::PathFileAccess,
                            QStringLiteral("裝置設定檔 %1 的 einvoice/booklet-margin「%2」不是 0 到 100 的整數")
                                .arg(QFileInfo(file).absoluteFilePath(), margin));
    }
    return map;
}

QString DeviceMap::com(int port, std::nothrow_t) const
{
    // An unknown port and a port mapped to nothing both come back empty; the overload without
    // nothrow checks the number first to report them apart.
    return port == 1 ? m_com1 : port == 2 ? m_com2 : QString();
}

QString DeviceMap::lpt1() const
{
    if (m_lpt1.isEmpty())
        throw NaloError(err::PathFileAccess, noPaperPrinterText());
    return m_lpt1;
}

QString DeviceMap::noPaperPrinterText()
{
    return QStringLiteral("這台電腦沒有發票印表機（%1 的 LPT1= 是空的）").arg(kFile);
}

QString DeviceMap::com(int port) const
{
    if (port != 1 && port != 2)
        throw NaloError(err::InvalidArgument, QStringLiteral("沒有序列埠 COM%1").arg(port));
    const QString path = com(port, std::nothrow);
    if (path.isEmpty())
        throw NaloError(err::PathFileAccess,
                        QStringLiteral("這台電腦沒有設定 COM%1（%2 的 COM%1= 是空的）").arg(port).arg(kFile));
    return path;
}

void DeviceMap::write(const QString &file, const QString &lpt1, const QString &com1, const QString &com2,
                      const QString &exportFolder, const QString &conversionFolder, const QString &receipt)
{
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(QStringLiteral("devices/LPT1"), lpt1);
    // Without a receipt printer the key is left alone, so a RECEIPT already in the file stays.
    if (!receipt.isEmpty())
        ini.setValue(QStringLiteral("devices/RECEIPT"), receipt);
    ini.setValue(QStringLiteral("devices/COM1"), com1);
    ini.setValue(QStringLiteral("devices/COM2"), com2);
    ini.setValue(QStringLiteral("folders/export"), exportFolder);
    ini.setValue(QStringLiteral("folders/conversion"), conversionFolder);
    // setValue only changes values in memory; sync writes them now, so that status can report a
    // failed write.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw NaloError(
            err::PathFileAccess,
            QStringLiteral("裝置設定檔 %1 %2").arg(QFileInfo(file).absoluteFilePath(), iniProblem(ini.status())));
}

} // namespace nalo
