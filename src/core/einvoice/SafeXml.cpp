/*
 * Reads XML bytes into a tree of named nodes with text, and looks nodes up in it. readAnswerXml
 * checks the bounds first, then walks the reader's tokens with a stack of the open elements, and
 * gives either the whole document or a problem text. Attributes are not kept. The lookups compare
 * local names of direct children and return pointers into the tree, which hold only while the tree
 * lives unchanged.
 */
#include "einvoice/SafeXml.h"

#include "einvoice/BoundedXml.h"

#include <QXmlStreamReader>

namespace nalo::einvoice {

const XmlNode *XmlNode::child(const QString &childName) const
{
    for (const XmlNode &c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

QList<const XmlNode *> XmlNode::all(const QString &childName) const
{
    QList<const XmlNode *> found;
    for (const XmlNode &c : children)
        if (c.name == childName)
            found << &c;
    return found;
}

// Goes down one level per part and takes the first child of that name each time. An absent node
// and one without text both give an empty string, so use child() where the difference matters.
QString XmlNode::value(const QString &path) const
{
    const XmlNode *node = this;
    for (const QString &part : path.split(u'/')) {
        node = node->child(part);
        if (!node)
            return {};
    }
    return node->text;
}

std::optional<XmlDocument> readAnswerXml(const QByteArray &bytes, QString &problem)
{
    if (const std::optional<QString> bounds = xmlBoundsProblem(bytes, kAnswerBounds)) {
        problem = *bounds;
        return std::nullopt;
    }
    XmlDocument document;
    QXmlStreamReader reader(bytes);
    QList<XmlNode *> open;
    bool rooted = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // A document type could declare entities that grow without end or reach for files.
            problem = QStringLiteral("不可有 DOCTYPE 宣告");
            return std::nullopt;
        // The reader turns the predefined entities such as &amp; into plain characters itself, so
        // this case is met only by others it cannot resolve.
        case QXmlStreamReader::EntityReference:
            problem = QStringLiteral("不可有實體參照（&%1;）").arg(reader.name().toString());
            return std::nullopt;
        case QXmlStreamReader::StartElement: {
            XmlNode *node = nullptr;
            if (open.isEmpty()) {
                if (rooted) {
                    problem = QStringLiteral("有兩個根元素");
                    return std::nullopt;
                }
                rooted = true;
                node = &document.root;
                document.namespaceUri = reader.namespaceUri().toString();
            } else {
                // Appending may move the children already in this list, but those are closed and
                // no longer on the stack. The open nodes stay where they are, so their pointers
                // remain valid.
                open.last()->children.append(XmlNode{});
                node = &open.last()->children.last();
            }
            node->name = reader.name().toString();
            open.append(node);
            break;
        }
        case QXmlStreamReader::EndElement:
            // Text is trimmed at the end tag because it may arrive in several pieces; trimming
            // each piece would lose spaces between them.
            open.last()->text = open.last()->text.trimmed();
            open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (!open.isEmpty())
                open.last()->text += reader.text();
            break;
        default: break;
        }
    }
    // An error also ends the loop, so this test keeps a half-built tree from being returned as a
    // document.
    if (reader.hasError()) {
        problem = QStringLiteral("不是正確的 XML（第 %1 行）：%2").arg(reader.lineNumber()).arg(reader.errorString());
        return std::nullopt;
    }
    if (!rooted) {
        problem = QStringLiteral("沒有根元素");
        return std::nullopt;
    }
    return document;
}

} // namespace nalo::einvoice
