// The check of a message against an XSD file on libxml2 (einvoice/XsdCheck.h).
#include "einvoice/XsdCheck.h"
#include "platform/Modules.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <memory>
#include <mutex>

namespace {

void collect(void *context, xmlErrorPtr error)
{
    auto *problems = static_cast<QStringList *>(context);
    if (!error)
        return;
    const QString text = QString::fromUtf8(error->message ? error->message : "").trimmed();
    *problems << (error->line > 0 ? QStringLiteral("XSD：第 %1 行：%2").arg(error->line).arg(text)
                                  : QStringLiteral("XSD：%1").arg(text));
}

template <typename T, void (*Free)(T *)> struct Deleter {
    void operator()(T *p) const
    {
        if (p)
            Free(p);
    }
};
template <typename T, void (*Free)(T *)> using Owned = std::unique_ptr<T, Deleter<T, Free>>;

// A parsed schema, kept while its file stays as it was: a hand-over checks every message against the
// same few files. Per thread, as libxml2 wants a schema's validations.
struct ParsedSchema {
    QDateTime modified;
    qint64 size = -1;
    Owned<xmlSchema, xmlSchemaFree> schema;
};

// The schema at path, parsed once while the file is unchanged; null with the reasons in problems when
// it cannot be read or parsed (such a file is tried again next time).
xmlSchema *parsedSchema(const QString &path, QStringList &problems)
{
    thread_local std::map<QString, ParsedSchema> parsed;
    const QFileInfo info(path);
    ParsedSchema &entry = parsed[path];
    if (entry.schema && entry.modified == info.lastModified() && entry.size == info.size())
        return entry.schema.get();
    entry = ParsedSchema{info.lastModified(), info.size(), nullptr};
    const QByteArray file = QFile::encodeName(path);
    Owned<xmlSchemaParserCtxt, xmlSchemaFreeParserCtxt> parser(xmlSchemaNewParserCtxt(file.constData()));
    if (!parser) {
        problems << QStringLiteral("XSD：無法讀取 %1").arg(path);
        return nullptr;
    }
    xmlSchemaSetParserStructuredErrors(parser.get(), collect, &problems);
    entry.schema.reset(xmlSchemaParse(parser.get()));
    if (!entry.schema && problems.isEmpty())
        problems << QStringLiteral("XSD：無法讀取 %1").arg(path);
    return entry.schema.get();
}

class Check final : public nalo::einvoice::XsdCheck {
public:
    QStringList problems(const QByteArray &xml, const QString &path) const override
    {
        static std::once_flag initialised;
        std::call_once(initialised, [] { xmlInitParser(); });

        QStringList problems;
        xmlSchema *schema = parsedSchema(path, problems);
        if (!schema)
            return problems;
        // No network, no entity substitution: the message is outside input at the head office.
        Owned<xmlDoc, xmlFreeDoc> doc(
            xmlReadMemory(xml.constData(), int(xml.size()), "message.xml", "UTF-8", XML_PARSE_NONET));
        if (!doc)
            return {QStringLiteral("XSD：訊息不是正確的 XML")};
        Owned<xmlSchemaValidCtxt, xmlSchemaFreeValidCtxt> validator(xmlSchemaNewValidCtxt(schema));
        xmlSchemaSetValidStructuredErrors(validator.get(), collect, &problems);
        const int result = xmlSchemaValidateDoc(validator.get(), doc.get());
        if (result != 0 && problems.isEmpty())
            problems << QStringLiteral("XSD：不符合 %1").arg(QFileInfo(path).fileName());
        return problems;
    }
};

} // namespace

NALO_MODULE(nalo::einvoice::XsdCheck, Check)
