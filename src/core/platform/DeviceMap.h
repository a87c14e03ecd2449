#pragma once

#include <QString>

#include <new>

namespace nalo {

// Where the devices and folders named by the store's procedures are on this machine, read from the
// optional nalosale.ini in the working folder; without it the defaults serve.
class DeviceMap {
public:
    static inline const QString kFile = QStringLiteral("nalosale.ini");

    // Read nalosale.ini of the working folder (or the given file). A missing file or key gives the
    // default; relative paths are taken from the file's folder. Throws NaloError(err::PathFileAccess)
    // when the file is there but cannot be read or parsed, rather than print to a default device.
    static DeviceMap load(const QString &file = kFile);
    // "這台電腦沒有發票印表機（nalosale.ini 的 LPT1= 是空的）"
    static QString noPaperPrinterText();

    // devices/LPT1: a path, or "cups:QUEUE". A key set to nothing ("LPT1=") means the stall has no paper
    // invoice printer (a receipt printer only): hasLpt1() is false and lpt1() throws
    // NaloError(err::PathFileAccess) saying so.
    bool hasLpt1() const { return !m_lpt1.isEmpty(); }
    QString lpt1() const;
    // 1 or 2: devices/COM1, devices/COM2. A key set to nothing ("COM2=") means the machine has no such
    // port: hasCom() is false and com() throws NaloError(err::PathFileAccess) saying so.
    bool hasCom(int port) const { return !com(port, std::nothrow).isEmpty(); }
    QString receipt() const { return m_receipt; } // devices/RECEIPT: the e-invoice receipt printer
    QString com(int port) const;
    QString exportFolder() const { return m_export; }         // folders/export
    QString conversionFolder() const { return m_conversion; } // folders/conversion
    // folders/einvoice: the stall's tax-platform messages until the export carries them (default: einvoice
    // in the store folder); folders/turnkey: the upload client's folder at the head office, which holds
    // UpCast/ (empty when not set); folders/mig-schema: the guide's XSD files, when placed (empty: none).
    QString einvoiceFolder() const { return m_einvoice; }
    QString turnkeyFolder() const { return m_turnkey; }
    QString migSchemaFolder() const { return m_migSchema; }
    // At the head office: folders/turnkey-download, where the upload client leaves what it downloads from
    // the platform (E0501, ProcessResult, SummaryResult; any depth); folders/booklets, where the booklet
    // files for the stalls go to travel with their pnmaster.txt (empty when not set); einvoice/booklet-margin,
    // the booklets a stall gets beyond what it used in the last period (default 1).
    QString turnkeyDownloadFolder() const { return m_turnkeyDownload; }
    QString bookletFolder() const { return m_booklets; }
    int bookletMargin() const { return m_bookletMargin; }
    // einvoice/own-head-office=yes: a stand-alone store that is its own head office reports its own
    // blank numbers (E0402); every other stall leaves that to the head office.
    bool ownHeadOffice() const { return m_ownHeadOffice; }
    // history/database: the head office's sales history, a PostgreSQL connection string; empty when unset.
    QString historyDatabase() const { return m_history; }

    // Write a nalosale.ini (naloctl demo). Throws NaloError(err::PathFileAccess) when it cannot.
    // An empty receipt printer is left out (the default serves).
    static void write(const QString &file, const QString &lpt1, const QString &com1, const QString &com2,
                      const QString &exportFolder, const QString &conversionFolder, const QString &receipt = QString());

private:
    QString com(int port, std::nothrow_t) const;

    QString m_lpt1;
    QString m_com1;
    QString m_com2;
    QString m_receipt;
    QString m_export;
    QString m_conversion;
    QString m_einvoice;
    QString m_turnkey;
    QString m_migSchema;
    QString m_turnkeyDownload;
    QString m_booklets;
    int m_bookletMargin = 1;
    bool m_ownHeadOffice = false;
    QString m_history;
};

} // namespace nalo
