#pragma once

#include "data/Connection.h"
#include "einvoice/MigMessages.h"
#include "platform/DeviceMap.h"
#include "shared/Dialogs.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// At the head office: the messages that came with the stores' files go into the upload client's
// folders (UpCast/B2SSTORAGE/<message>/SRC/ below the folder of folders/turnkey), each once.
namespace nalo::einvoice {

inline const QString kHandOverTable = QStringLiteral("電子發票交付");

// <turnkey>/UpCast/B2SSTORAGE/F0401/SRC (E0402: UpCast/B2PMESSAGE/E0402/SRC)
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
    int alreadyHandedOver = 0;     // found again under its own name, not handed over a second time
    QList<RefusedMessage> refused; // including copies of a message under another name
    QString failure; // why nothing (more) was handed over: no folder set, no UpCast, a file or the database
    int total() const;
    bool troubled() const { return !refused.isEmpty() || !failure.isEmpty(); }
};

// Why the upload client's folder cannot take messages now (not set, no UpCast folder, its staging
// folder cannot be written), in words for the head office; nullopt when it can.
std::optional<QString> turnkeyProblem(const QString &turnkeyRoot);

// Hand over the message files (*.xml) of each folder. Each must be a regular file (not a link) within
// the size and depth of a message, pass the guide's rules (and the XSD of schemaFolder when there is
// one), and is known by its kind, number and day read from its content, never by its file name: one
// handed over before under that name is passed over, a copy under another name is refused as a
// duplicate; a refused one is listed with its file and stays out. Each goes under the name of its
// identity ("F0401_AB12345678.xml") first into a staging folder below turnkeyRoot, is recorded in
// 電子發票交付, and only then renamed into SRC, so a crash at any moment leaves every message either in
// SRC and recorded, or not handed over; a file left in staging is settled at the start of every
// hand-over. Throws NaloError when messages came and turnkeyRoot cannot take them, or a file or the
// database fails.
HandOverResult handOverMessages(Connection &merge, const QStringList &messageFolders, const QString &turnkeyRoot,
                                const QString &schemaFolder);

// The message folders that came with the store files in folder (those that are there).
QStringList carriedFoldersOf(const QString &folder, const QStringList &storeFileNames);

// Before a load: the message folders that came with the waiting store files are recorded as waiting
// for the hand-over (電子發票待交付), so a hand-over cut short (a crash, a failure) is finished by the
// next one. Throws NaloError, recording nothing, when messages came and the upload client's folder of
// map cannot take them: the load must then not start, or its files would take their ".bak" names with
// their messages never handed over.
void prepareHandOver(Connection &merge, const QString &folder, const QStringList &waitingFileNames,
                     const DeviceMap &map);
void recordPendingHandOver(Connection &merge, const QStringList &messageFolders);

// Hand over every folder waiting for it (after a load, or by naloctl einvoice handover); a folder stops
// waiting once each of its messages is handed over, found before or refused. A failure is kept in the
// result, never thrown: what is left waits for the next hand-over.
HandOverResult handOverPending(Connection &merge, const QString &turnkeyRoot, const QString &schemaFolder);
HandOverResult handOverPending(Connection &merge, const DeviceMap &map);

// The report, one line each: how many of each kind went to the upload client, how many had gone
// before, each refused file with its reason, the failure. Empty when no message came.
QStringList handOverLines(const HandOverResult &result);
// The same as a box for the head office's window.
Message handOverReport(const HandOverResult &result);

} // namespace nalo::einvoice
