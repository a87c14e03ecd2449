#include "platform/LateLibraries.h"

#include "shared/NaloError.h"

#include <QLibrary>
#include <QMutex>

#include <libpq-fe.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>

#include <map>
#include <memory>

namespace nalo::late {

QFunctionPointer symbol(const Library &library, const char *symbol)
{
    static QMutex mutex;
    // The key is the address of the name, not its text, so callers should pass the shared Library
    // constants. Entries are never removed, and destroying a QLibrary does not unload it, so
    // addresses handed out earlier stay valid.
    static std::map<const char *, std::unique_ptr<QLibrary>> loaded;
    const QMutexLocker lock(&mutex);
    std::unique_ptr<QLibrary> &file = loaded[library.name];
    // Nothing is opened yet. The version belongs to the file name: "pq" with 5 looks for
    // libpq.so.5, the name a runtime package installs, not the bare libpq.so of a development
    // package.
    if (!file)
        file = std::make_unique<QLibrary>(QString::fromLatin1(library.name), library.majorVersion);
    // A failed load leaves its entry in the map unloaded, so the next call tries again and can
    // succeed once the package is installed.
    if (!file->isLoaded() && !file->load())
        throw NaloError(err::PathFileAccess, QStringLiteral("找不到程式庫 lib%1.so.%2（Debian 套件 %3）：%4")
                                                 .arg(QLatin1String(library.name))
                                                 .arg(library.majorVersion)
                                                 .arg(QLatin1String(library.package), file->errorString()));
    if (const QFunctionPointer address = file->resolve(symbol))
        return address;
    // Reached when the library did open but lacks the function. It stays loaded, so a later call
    // repeats only the lookup.
    throw NaloError(err::PathFileAccess, QStringLiteral("程式庫 lib%1.so.%2 缺少 %3")
                                             .arg(QLatin1String(library.name))
                                             .arg(library.majorVersion)
                                             .arg(QLatin1String(symbol)));
}

} // namespace nalo::late

using nalo::late::kCrypto;
using nalo::late::kPostgresClient;
using nalo::late::kXml;

// One function of a library: the same name and parameters as its header declares (the compiler holds
// them to it), handing on to the library's own.
#define NALO_LATE(library, result, name, parameters, arguments)                                                         \
    result name parameters                                                                                             \
    {                                                                                                                  \
        static const auto real = reinterpret_cast<result(*) parameters>(nalo::late::symbol(library, #name));           \
        return real arguments;                                                                                         \
    }

extern "C" {

// Here PQclear's static is set from symbol(kPostgresClient, "PQclear"). If that throws, C++ leaves
// the static unset and the next call looks again. Parameters and arguments stand in parentheses so
// that their commas do not split the macro's arguments; a function without any takes (void) and
// (). Both lists must keep the same order, since swapped arguments of one type would still
// compile.
NALO_LATE(kPostgresClient, void, PQclear, (PGresult * res), (res))
NALO_LATE(kPostgresClient, PGconn *, PQconnectdb, (const char *conninfo), (conninfo))
NALO_LATE(kPostgresClient, void, PQconninfoFree, (PQconninfoOption * connOptions), (connOptions))
NALO_LATE(kPostgresClient, PQconninfoOption *, PQconninfoParse, (const char *conninfo, char **errmsg), (conninfo, errmsg))
NALO_LATE(kPostgresClient, char *, PQerrorMessage, (const PGconn *conn), (conn))
NALO_LATE(kPostgresClient, PGresult *, PQexec, (PGconn * conn, const char *query), (conn, query))
NALO_LATE(kPostgresClient, PGresult *, PQexecParams,
          (PGconn * conn, const char *command, int nParams, const Oid *paramTypes, const char *const *paramValues,
           const int *paramLengths, const int *paramFormats, int resultFormat),
          (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
NALO_LATE(kPostgresClient, void, PQfinish, (PGconn * conn), (conn))
NALO_LATE(kPostgresClient, void, PQfreemem, (void *ptr), (ptr))
NALO_LATE(kPostgresClient, PGresult *, PQgetResult, (PGconn * conn), (conn))
NALO_LATE(kPostgresClient, int, PQgetisnull, (const PGresult *res, int tup_num, int field_num), (res, tup_num, field_num))
NALO_LATE(kPostgresClient, int, PQgetlength, (const PGresult *res, int tup_num, int field_num), (res, tup_num, field_num))
NALO_LATE(kPostgresClient, char *, PQgetvalue, (const PGresult *res, int tup_num, int field_num), (res, tup_num, field_num))
NALO_LATE(kPostgresClient, int, PQntuples, (const PGresult *res), (res))
NALO_LATE(kPostgresClient, int, PQputCopyData, (PGconn * conn, const char *buffer, int nbytes), (conn, buffer, nbytes))
NALO_LATE(kPostgresClient, int, PQputCopyEnd, (PGconn * conn, const char *errormsg), (conn, errormsg))
NALO_LATE(kPostgresClient, ExecStatusType, PQresultStatus, (const PGresult *res), (res))
NALO_LATE(kPostgresClient, int, PQsetClientEncoding, (PGconn * conn, const char *encoding), (conn, encoding))
NALO_LATE(kPostgresClient, PQnoticeProcessor, PQsetNoticeProcessor, (PGconn * conn, PQnoticeProcessor proc, void *arg),
          (conn, proc, arg))
NALO_LATE(kPostgresClient, ConnStatusType, PQstatus, (const PGconn *conn), (conn))

NALO_LATE(kCrypto, void, EVP_CIPHER_CTX_free, (EVP_CIPHER_CTX * c), (c))
NALO_LATE(kCrypto, EVP_CIPHER_CTX *, EVP_CIPHER_CTX_new, (void), ())
NALO_LATE(kCrypto, int, EVP_EncryptFinal_ex, (EVP_CIPHER_CTX * ctx, unsigned char *out, int *outl), (ctx, out, outl))
NALO_LATE(kCrypto, int, EVP_EncryptInit_ex,
          (EVP_CIPHER_CTX * ctx, const EVP_CIPHER *cipher, ENGINE *impl, const unsigned char *key,
           const unsigned char *iv),
          (ctx, cipher, impl, key, iv))
NALO_LATE(kCrypto, int, EVP_EncryptUpdate,
          (EVP_CIPHER_CTX * ctx, unsigned char *out, int *outl, const unsigned char *in, int inl),
          (ctx, out, outl, in, inl))
NALO_LATE(kCrypto, const EVP_CIPHER *, EVP_aes_128_cbc, (void), ())

NALO_LATE(kXml, void, xmlFreeDoc, (xmlDocPtr cur), (cur))
NALO_LATE(kXml, void, xmlInitParser, (void), ())
NALO_LATE(kXml, xmlDocPtr, xmlReadMemory,
          (const char *buffer, int size, const char *URL, const char *encoding, int options),
          (buffer, size, URL, encoding, options))
NALO_LATE(kXml, void, xmlSchemaFree, (xmlSchemaPtr schema), (schema))
NALO_LATE(kXml, void, xmlSchemaFreeParserCtxt, (xmlSchemaParserCtxtPtr ctxt), (ctxt))
NALO_LATE(kXml, void, xmlSchemaFreeValidCtxt, (xmlSchemaValidCtxtPtr ctxt), (ctxt))
NALO_LATE(kXml, xmlSchemaParserCtxtPtr, xmlSchemaNewParserCtxt, (const char *URL), (URL))
NALO_LATE(kXml, xmlSchemaValidCtxtPtr, xmlSchemaNewValidCtxt, (xmlSchemaPtr schema), (schema))
NALO_LATE(kXml, xmlSchemaPtr, xmlSchemaParse, (xmlSchemaParserCtxtPtr ctxt), (ctxt))
NALO_LATE(kXml, void, xmlSchemaSetParserStructuredErrors,
          (xmlSchemaParserCtxtPtr ctxt, xmlStructuredErrorFunc serror, void *ctx), (ctxt, serror, ctx))
NALO_LATE(kXml, void, xmlSchemaSetValidStructuredErrors,
          (xmlSchemaValidCtxtPtr ctxt, xmlStructuredErrorFunc serror, void *ctx), (ctxt, serror, ctx))
NALO_LATE(kXml, int, xmlSchemaValidateDoc, (xmlSchemaValidCtxtPtr ctxt, xmlDocPtr instance), (ctxt, instance))

} // extern "C"
