/*
 * Measures XML from outside against a size, a depth and an element count before other code builds
 * on it. readBoundedXml reads the file under the size limit, then has xmlBoundsProblem stream
 * through the bytes.
 */
#include "einvoice/BoundedXml.h"

#include "shared/InputFiles.h"
#include "shared/NaloError.h"

#include <QDir>
#include <QXmlStreamReader>

namespace nalo::einvoice {

std::optional<QString> xmlBoundsProblem(QByteArrayView bytes, const XmlBounds &bounds)
{
    if (bytes.size() > bounds.bytes)
        return QStringLiteral("檔案有 %1 位元組，超過上限 %2").arg(bytes.size()).arg(bounds.bytes);
    // fromRawData does not copy, so bytes must stay alive while the reader runs.
    QXmlStreamReader reader(QByteArray::fromRawData(bytes.data(), bytes.size()));
    int depth = 0;
    qint64 elements = 0;
    // atEnd is also true after a parse error, so malformed XML ends the loop and is judged by the
    // part read so far.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // The root counts as depth 1: with a limit of 32, the 33rd nested element is refused.
            if (++depth > bounds.depth)
                return QStringLiteral("元素包了超過 %1 層（第 %2 行）").arg(bounds.depth).arg(reader.lineNumber());
            if (++elements > bounds.elements)
                return QStringLiteral("超過 %1 個元素").arg(bounds.elements);
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        default: break;
        }
    }
    return std::nullopt;
}

QByteArray readBoundedXml(const QString &path, const XmlBounds &bounds, bool followLinks)
{
    const QByteArray bytes = input::readRegularFile(path, bounds.bytes, followLinks);
    if (const std::optional<QString> problem = xmlBoundsProblem(bytes, bounds))
        throw NaloError(err::InvalidArgument, QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(path), *problem));
    return bytes;
}

} // namespace nalo::einvoice
