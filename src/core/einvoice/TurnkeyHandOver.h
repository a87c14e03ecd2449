#pragma once

#include "data/Connection.h"
#include "einvoice/MigMessages.h"
#include "platform/DeviceMap.h"
#include "shared/Dialogs.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// At the head office: the messages that came with the stores' files go into the upload client's
// folders (UpCast/B2SSTORAGE/<message>/SRC/ below the folder of folders/turnkey), each once.
namespace nalo::einvoice {

inline const QString kHandOverTable = QStringLiteral("電子發票交付");

// <turnkey>/UpCast/B2SSTORAGE/F0401/SRC
QString turnkeySourceFolder(const QString &turnkeyRoot, MigKind kind);
// <turnkey>/UpCast/B2SSTORAGE/F0401/ERR: where the client puts what it refused (in dated folders).
QString turnkeyErrorFolder(const QString &turnkeyRoot, MigKind kind);

// 電子發票交付 in a head-office database made before it.
void ensureHandOverTable(Connection &merge);

struct RefusedMessage {
    QString file; // as found: ".../20240305A01nalosale2.einvoice/F0401_AB12345678.xml"
    QString reason;
};

struct HandOverResult {
    QMap<MigKind, int> handedOver; // per kind
    int alreadyHandedOver = 0;     // found again, not handed over a second time
    QList<RefusedMessage> refused;
    QString failure; // why nothing (more) was handed over: no folder set, no UpCast, a file or the database
    int total() const;
    bool troubled() const { return !refused.isEmpty() || !failure.isEmpty(); }
};

// Hand over the message files (*.xml) of each folder: each is checked by the guide's rules (and the
// XSD of schemaFolder when there is one); a refused one is listed with its file and stays out; one
// handed over before (by its file name, unique per message) is passed over. Each goes first into a
// staging folder below turnkeyRoot, is recorded in 電子發票交付, and only then renamed into SRC, so a
// crash at any moment leaves every message either in SRC and recorded, or not handed over; a file left
// in staging is settled at the start of the next hand-over. Throws NaloError when turnkeyRoot is not set
// or has no UpCast folder, or a file or the database fails.
HandOverResult handOverMessages(Connection &merge, const QStringList &messageFolders, const QString &turnkeyRoot,
                                const QString &schemaFolder);

// The message folders that came with the loaded store files in folder (those that are there).
QStringList carriedFoldersOf(const QString &folder, const QStringList &loadedFileNames);

// The load's part, after its commit: hand over the messages that came with the loaded files (their
// names in folder), to the folders of map (folders/turnkey, folders/mig-schema). A failure is kept in
// the result, never thrown: the load stands, and the next load hands over what is left.
HandOverResult handOverLoaded(Connection &merge, const QString &folder, const QStringList &loadedFileNames,
                              const DeviceMap &map);

// The report, one line each: how many of each kind went to the upload client, how many had gone
// before, each refused file with its reason, the failure. Empty when no message came.
QStringList handOverLines(const HandOverResult &result);
// The same as a box for the head office's window.
Message handOverReport(const HandOverResult &result);

} // namespace nalo::einvoice
