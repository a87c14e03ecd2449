#pragma once

#include "data/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// At the head office: what became of each message handed to the upload client. The client moves what
// it refuses into UpCast/<group>/<code>/ERR/<date>/<hour>/ under our own file name; the platform answers
// with ProcessResult and a daily SummaryResult, which the client downloads (folders/turnkey-download).
namespace nalo::einvoice {

// The state of a handed-over message. An answer that is only "queued" or that cannot be told never
// makes a message refused: it stays handed over.
namespace answer {
inline const QString HandedOver = QStringLiteral("已交付");
inline const QString TurnkeyRefused = QStringLiteral("上傳程式退回");
inline const QString Accepted = QStringLiteral("平台接受");
inline const QString PlatformRefused = QStringLiteral("平台退回");
inline const QString Resent = QStringLiteral("已重送");
} // namespace answer

struct PlatformAnswer {
    QString kind;   // "F0401"
    QString number; // the invoice's (or the allowance's) number
    QString day;    // yyyyMMdd; empty when the answer does not say
    bool accepted = false;
    QString code;
    QString text;
};

// The answers a ProcessResult or SummaryResult file gives, per message. Throws
// NaloError(err::InvalidArgument) for a file of neither form, one refused by the XML guard, or a
// SummaryResult whose counts do not add up (Total = Good + Failed).
QList<PlatformAnswer> readPlatformAnswers(const QByteArray &bytes);

struct AnswerScan {
    int refusedByTurnkey = 0;
    int accepted = 0;
    int refusedByPlatform = 0;
    int unmatched = 0;    // answers about no message handed over here
    QStringList problems; // answer files that could not be read: "file：why"
};

// Read what is new: the ERR folders below turnkeyRoot/UpCast and the ProcessResult and SummaryResult
// files below downloadFolder (any depth), each answer file once. The states are kept in nalomerge.mdb.
AnswerScan readTurnkeyAnswers(Connection &merge, const QString &turnkeyRoot, const QString &downloadFolder);

QStringList answerScanLines(const AnswerScan &scan);

struct MessageStatus {
    QString file; // as handed over: "F0401_AB12345678.xml"
    QString kind;
    QString number;
    QString day;   // yyyyMMdd
    QString store; // store code and stall from the carried folder's name
    QString stall;
    QString handedOverAt;
    QString state;
    QString code;
    QString text;
    int resent = 0;
};

struct StatusFilter {
    QDate from;
    QDate to;
    QString store;
    QString stall;
    bool refusedOnly = false;
};

// Every message handed over, with its state, in the order handed over.
QList<MessageStatus> messageStatuses(Connection &merge, const StatusFilter &filter = {});

// Hand a refused message over again, once mended: the file given (or else the refused copy in ERR) is
// checked again by the guide's rules and must be the same message (kind and number); it goes into SRC
// and the message is marked resent. Throws NaloError(err::InvalidArgument) for a message that is not
// refused (nothing is ever handed over twice otherwise) or a file that does not pass.
MessageStatus resendMessage(Connection &merge, const QString &number, const QString &turnkeyRoot,
                            const QString &schemaFolder, const QString &mendedFile = QString());

} // namespace nalo::einvoice
