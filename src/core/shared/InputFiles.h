#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Checks of the files that come in from outside (the product master, a store's export, a label list).
namespace nalo::input {

// Throws NaloError(err::FileNotFound) when path is not there, NaloError(err::PathFileAccess) when it is
// not a regular file: a FIFO or a device would block the job or never end, a folder cannot be read.
void requireRegularFile(const QString &path);

// The whole content of a regular file from outside, opened so that a FIFO or a device cannot block:
// throws NaloError(err::FileNotFound) when it is not there, NaloError(err::PathFileAccess) when it is not
// a regular file (nor a link to one unless followLinks), cannot be read, or holds more than maxBytes
// (then nothing beyond is read).
QByteArray readRegularFile(const QString &path, qint64 maxBytes, bool followLinks = true);

// Why a line holds a C0 control character (0x00 to 0x1F) once its line end is taken off, naming the
// first one and where it stands; nullopt when it holds none. No Big5 character has such a byte, so the
// check goes over the raw bytes.
std::optional<QString> controlCharacterProblem(QByteArrayView line);

} // namespace nalo::input
