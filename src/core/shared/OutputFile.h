#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace nalo::durable {

// Create folder (and its parents) when it is missing; throws NaloError(err::PathFileAccess) naming it
// when it cannot, or when a file stands in its place.
void ensureFolder(const QString &folder);

// A file the head office or a store hands on (the daily export, inv.txt, inv.mrg), written whole or
// not at all: the bytes go to a temporary file beside it, which takes the file's name at commit() and
// is on the disk, name and all, when commit() returns. A
// failure, or an OutputFile dropped without commit(), leaves the earlier file of that name (or none).
// Every failure throws NaloError(err::PathFileAccess) with the path in its detail.
class OutputFile {
public:
    explicit OutputFile(const QString &path);
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Make the file readable and writable by its owner only, before any byte of a secret goes in.
    void restrictToOwner();
    void write(const QByteArray &bytes);
    void commit();
    const QString &path() const { return m_path; }

private:
    [[noreturn]] void fail(const QString &what);

    QString m_path;
    QSaveFile m_file;
    qint64 m_written = 0;
};

} // namespace nalo::durable
