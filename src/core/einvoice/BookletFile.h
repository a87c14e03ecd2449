#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The booklet file the head office writes for one stall (one per store code and stall), to travel to
// the stall with its pnmaster.txt: the company's BAN, the stall, each booklet given to it, the ranges of
// its booklets reported blank (never to be issued), and a SHA-256 of all the lines before it, so a file
// damaged on the way or edited by hand is refused. ASCII lines ending in CR LF:
//   NALO-BOOKLETS 1
//   BAN 12345675
//   STORE A01
//   STALL 2
//   BOOKLET 11512 AB 12345600 12345649
//   BLANK 11510 AB 12345000 12345049
//   SHA256 <64 hex digits>
namespace nalo::einvoice {

struct BookletLine {
    QString period;
    QString track;
    qint64 from = 0;
    qint64 to = 0;
    bool operator==(const BookletLine &) const = default;
};

struct BookletFile {
    QString ban;
    QString store;
    QString stall;
    QList<BookletLine> booklets;
    QList<BookletLine> blanks;
};

// "nalobook-A01-2.txt"
QString bookletFileName(const QString &store, const QString &stall);

QByteArray bookletFileBytes(const BookletFile &file);

// Throws NaloError(err::InvalidArgument) saying what is wrong: not such a file, a line out of form, the
// checksum missing or not matching.
BookletFile readBookletFile(const QByteArray &bytes);

} // namespace nalo::einvoice
