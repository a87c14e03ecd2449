#pragma once

#include "data/Connection.h"

#include <QString>
#include <QStringList>

// The day's messages go with the day's export file: a folder beside it that a person carries on the
// same stick, which the head office's load finds by the file's name.
namespace nalo::einvoice {

// "20240305A01nalosale2.einvoice" for "20240305A01nalosale2.txt" (or its loaded ".bak" name).
QString carriedFolderName(const QString &exportFileName);

struct CarryResult {
    QString folder;       // absolute
    int carried = 0;      // files in it
    QStringList problems; // messages that could not go: "F0401 AB12345678：reason"
};

// Copy every written message not yet carried, and those this export file carried before (an export
// repeated on the same day), from outboxFolder into the folder beside exportPath; then mark them carried
// with the export file's name, in one transaction. A message without a valid file stays behind and is
// listed. Throws NaloError when a file cannot be written (nothing is then marked).
CarryResult carryMessages(Connection &store, const QString &exportPath, const QString &outboxFolder);

} // namespace nalo::einvoice
