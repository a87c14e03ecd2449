#pragma once

#include "data/Connection.h"
#include "einvoice/MigMessages.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The stall's record of its tax-platform messages (電子發票訊息) and their files. A message is recorded
// with the event it belongs to (the sale, the void, the return), in the event's transaction; its file
// is written after that commit, from what is stored, so it can always be written again.
namespace nalo::einvoice {

inline const QString kMessageTable = QStringLiteral("電子發票訊息");

// States of a message: recorded, its file not yet written (or lost); written into the stall's folder;
// refused by the rules (the reason is kept); carried with a day's export.
namespace state {
inline const QString Recorded = QStringLiteral("N");
inline const QString Written = QStringLiteral("W");
inline const QString Refused = QStringLiteral("E");
inline const QString Carried = QStringLiteral("C");
} // namespace state

// 電子發票訊息 and 電子發票折讓明細 in a store database made before them.
void ensureMessageTables(Connection &store);

struct MigRecord {
    MigKind kind = MigKind::F0401;
    QString number;  // the invoice's number (F0401, F0501), the allowance's (G0401), period and track (E0402)
    QString invoice; // the invoice it concerns; empty for E0402
    QString day;     // yyyy/MM/dd of the event: the export of that day or a later one carries it
    QString time;    // HH:mm:ss
    QString reason;  // a void's reason
    QString state = state::Recorded;
    QString problem;   // why it was refused, or why its file could not be written
    QString carriedIn; // the export file that carried it
};

// Record a message, once: a message already recorded stays as it is. Call it inside the event's transaction.
void recordMessage(Connection &store, const MigRecord &record);

// The message's record; NaloError(err::NoCurrentRow) when it is not recorded.
MigRecord messageRecord(Connection &store, MigKind kind, const QString &number);

// Every recorded message not yet carried, oldest first.
QList<MigRecord> uncarriedMessages(Connection &store);

// Whether the store has the message tables (a check that writes nothing, as doctor's must).
bool hasMessageTables(Connection &store);

// Messages dated before yesterday and not yet carried: the platform wants them within two days.
QList<MigRecord> lateMessages(Connection &store, const QDate &today);

// "F0401_AB12345678.xml": the kind and the number; unique per message of a store.
QString messageFileName(MigKind kind, const QString &number);

struct MessageWrite {
    QString path;         // the file written; empty when refused
    QStringList problems; // why the message was refused; empty when it was written
};

// Check the message's bytes (the guide's rules, then the XSD of schemaFolder when there is one) and,
// when it passes, write them whole into folder (created when missing); then record the state, written
// or refused with the reasons. Throws NaloError when the file or the database fails (the state is then
// left as it was, so the outbox tries again).
MessageWrite writeMessage(Connection &store, MigKind kind, const QString &number, const QByteArray &xml,
                          const QString &folder, const QString &schemaFolder);

// Makes the XML of a recorded message from what is stored.
using MessageBuilder = std::function<QByteArray(Connection &, const MigRecord &)>;

struct OutboxResult {
    QList<MigRecord> pending; // not yet carried, after the repair (with their states)
    QStringList rewritten;    // files written again
    QStringList problems;     // "F0401 AB12345678：reason"
};

// The outbox: every message not yet carried. Those without their file (recorded only, refused, or
// written and the file gone) are made again by build and written; one that still fails keeps its
// reason. A failure of one message does not stop the others.
OutboxResult repairOutbox(Connection &store, const MessageBuilder &build, const QString &folder,
                          const QString &schemaFolder);

// The state's name for a person: 待寫出, 已寫出, 不合規則, 已帶出.
QString stateName(const QString &state);

} // namespace nalo::einvoice
