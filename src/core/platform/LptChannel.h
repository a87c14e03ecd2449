#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

namespace nalo {

class PrintQueue;

// The invoice printer channel: the device (or plain file) that LPT1 maps to, opened for writing at
// the start of a printout and closed at its end, also when the printout fails part way (the
// destructor closes it). LPT1 may also be a CUPS print queue ("cups:QUEUE"): the printout is then
// gathered and sent as one job when the channel is closed, and a channel that goes without close()
// prints nothing.
// Whether a path names a device (under /dev), which must exist to be opened.
bool isDevicePath(const QString &path);

class LptChannel {
public:
    // Opens the path as a new output (an old printout in a file is truncated), or checks that the print
    // queue takes jobs; throws NaloError(err::PathFileAccess) when it cannot.
    // printer names it in the messages: the invoice printer unless told (the receipt printer).
    explicit LptChannel(const QString &target, const QString &printer = kInvoicePrinter);
    static inline const QString kInvoicePrinter = QStringLiteral("發票印表機");
    static inline const QString kReceiptPrinter = QStringLiteral("收據印表機");
    ~LptChannel();
    LptChannel(const LptChannel &) = delete;
    LptChannel &operator=(const LptChannel &) = delete;

    // Write bytes as they are; throws NaloError(err::PathFileAccess) when the device refuses them,
    // NaloError(err::ClosedObject) after close().
    void write(const QByteArray &bytes);
    // Write a line of Big5 bytes followed by CR LF.
    void writeLine(const QByteArray &line = QByteArray());
    // Ends the printout. On a print queue this sends the job and waits until it is printed; throws
    // NaloError(err::PathFileAccess) when it is not.
    void close();

private:
    QString m_printer;
    QFile m_file;
    std::unique_ptr<PrintQueue> m_queue;
    QByteArray m_job;
};

} // namespace nalo
