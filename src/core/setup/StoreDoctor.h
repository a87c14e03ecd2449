#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The set-up check of a store folder, as a technician makes it before the first day: every database,
// device, folder and installed piece the program needs, each found good or not with what to do.
namespace nalo::setup {

struct Finding {
    enum Status { Passed, Notice, Failed, Skipped };
    Status status = Passed;
    QString subject; // what was checked: "發票印表機 LPT1"
    QString finding; // what was found, one line
    QString remedy;  // what to do about it; empty when nothing is to be done or the finding says it
};

struct DoctorOptions {
    QString backupFolder; // where the copies are; empty: backup/ of the store folder
    QDateTime now = QDateTime::currentDateTime();
};

// Check the store in the working folder: nalo.mdb opens, is ours and can be written, its profile row is
// valid; nalomerge.mdb likewise where there is one; the Big5 converter; nalosale.ini and the devices and
// folders it maps (LPT1 a writable device, file or CUPS queue taking jobs; COM1 and COM2 open, or files;
// the export and conversion folders there or possible, and writable; for a device the user may not open,
// the group that gives access); where [history] database= is set, the sales history reached and its tables
// at this program's version; the Chinese font and the zh_TW translation; the age of the last backup.
// Writes nothing: a printer file keeps the last printout. One finding per check, in that order.
QList<Finding> examineStore(const DoctorOptions &options = {});

} // namespace nalo::setup
