#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The files the upload client and the platform leave for the head office (E0501, ProcessResult,
// SummaryResult) read into a small tree, with the same care as the carried messages: within the answers'
// bounds (BoundedXml) before anything is built, no document type, no entity. The tree ignores namespaces
// below the root.
namespace nalo::einvoice {

struct XmlNode {
    QString name;
    QString text; // trimmed
    QList<XmlNode> children;

    const XmlNode *child(const QString &childName) const;
    QList<const XmlNode *> all(const QString &childName) const;
    // The trimmed text of the child on path ("Info/Id"), empty when it is not there.
    QString value(const QString &path) const;
};

struct XmlDocument {
    XmlNode root;
    QString namespaceUri; // the root's
};

// Why the bytes are refused (in Traditional Chinese), or the document.
std::optional<XmlDocument> readAnswerXml(const QByteArray &bytes, QString &problem);

} // namespace nalo::einvoice
