#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The check of a message against an XSD file, libxml2's, in the module nalo_xmlschema
// (src/modules/xmlschema).
namespace nalo::einvoice {

class XsdCheck {
public:
    static constexpr const char *kModule = "nalo_xmlschema";
    static constexpr const char *kInterface = "einvoice.XsdCheck/1";

    // What libxml2 finds wrong with xml against the XSD file at path, one text per error with its line
    // ("XSD：第 3 行：..."), an unreadable XSD or message included; empty when the message passes.
    virtual QStringList problems(const QByteArray &xml, const QString &path) const = 0;

protected:
    ~XsdCheck() = default;
};

} // namespace nalo::einvoice
