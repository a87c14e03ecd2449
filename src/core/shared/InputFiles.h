#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Checks of the files that come in from outside (the product master, a store's export, a label list).
namespace nalo::input {

// Throws NaloError(err::FileNotFound) when path is not there, NaloError(err::PathFileAccess) when it is
// not a regular file: a FIFO or a device would block the job or never end, a folder cannot be read.
void requireRegularFile(const QString &path);

// Why a line holds a C0 control character (0x00 to 0x1F) once its line end is taken off, naming the
// first one and where it stands; nullopt when it holds none. No Big5 character has such a byte, so the
// check goes over the raw bytes.
std::optional<QString> controlCharacterProblem(QByteArrayView line);

} // namespace nalo::input
