#pragma once

#include "data/Connection.h"
#include "products/Labels.h"

#include <QList>
#include <QString>

#include <variant>

// A list of part numbers to label in one go (naloctl labels): one "料號[,張數]" a line.
namespace nalo::products {

struct LabelListLine {
    qint64 lineNumber = 0;
    QString partNumber;
    QString countText; // "1" when the line gives none
};

struct LabelListProblem {
    qint64 lineNumber = 0;
    QString why;
};

struct LabelList {
    QList<LabelListLine> lines;
    QList<LabelListProblem> problems; // lines that could not be read
};

// Read a list from its text: blanks around the fields, empty lines and lines starting with "#" are
// passed over.
LabelList parseLabelList(const QString &text);

// Read a list file: UTF-8, or Big5 when it is not valid UTF-8. Throws NaloError(err::FileNotFound or
// err::PathFileAccess) when it cannot be read, NaloError(err::InvalidArgument) when it is neither.
LabelList readLabelList(const QString &path);

// One line of the list made ready to send as the label window would: the lookup, the retailer code of
// a five-character number, the name split and the number of labels.
struct PreparedLabels {
    LabelCommands commands;
    QString printed; // the number on the label
    int count = 0;
};
std::variant<PreparedLabels, QString> prepareLabels(Connection &connection, const LabelListLine &line, Company company,
                                                    Symbology symbology);

} // namespace nalo::products
