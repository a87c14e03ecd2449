#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// XML that comes from outside (a message carried from a stall, an answer file of the upload client) is
// refused above a size and a depth before anything builds on it: a tree of it, a path per element or
// a schema check would otherwise grow with the file without bound.
namespace nalo::einvoice {

struct XmlBounds {
    qint64 bytes;
    int depth;
    qint64 elements;
};

// A message of 9,999 lines of 500 characters each (about 20 MB, 120,000 elements) stays within these;
// the guide's messages nest four or five deep.
inline constexpr XmlBounds kMessageBounds{32LL * 1024 * 1024, 32, 250'000};
// An answer of the upload client lists a day's messages: many more than one message holds.
inline constexpr XmlBounds kAnswerBounds{256LL * 1024 * 1024, 32, 5'000'000};

// Why bytes are not taken as XML: larger, nested deeper or holding more elements than bounds; nullopt
// when within them (whether the XML is well-formed is left to its reader). Reads keeping nothing but
// the counts.
std::optional<QString> xmlBoundsProblem(QByteArrayView bytes, const XmlBounds &bounds);

// The bytes of an XML file from outside, within bounds: a regular file only (a link to one too when
// followLinks), never read beyond bounds.bytes. Throws NaloError (err::FileNotFound,
// err::PathFileAccess, err::InvalidArgument) naming the file and the reason.
QByteArray readBoundedXml(const QString &path, const XmlBounds &bounds, bool followLinks = true);

} // namespace nalo::einvoice
