#pragma once

#include "data/Connection.h"
#include "shared/Dialogs.h"

#include <QString>

#include <array>
#include <optional>
#include <variant>

// The product labels of the label printer: the retailer codes, the split of the name over two lines
// and the eleven command lines of one label.
namespace nalo::products {

enum class Company { General, Rodi, Vozodo };   // 一般分店, rodi, Vozodo
enum class Symbology { Code128, Code39, UpcA }; // Code128, 39碼, 國際12碼

// retailerCode: the retailer's own item code of a part number: "92", the number, the last digit of the sum
// of the digits of both, and for Vozodo "99999" after it (12345 gives 92123456 or 9212345699999).
QString retailerCode(const QString &partNumber, Company company);

// Whether a part number (trimmed) is one that the retailers' codes are made from: 5 characters.
bool convertsForRetailer(const QString &partNumber);

// A name from 料號主檔 as the label window shows it: a leading "+" or "*" dropped once.
QString shownName(const QString &storedName);

struct NameLines {
    QString first;
    QString second;
};

// The name over the label's two text lines, cut by characters where the name (trimmed) has the most
// bytes per character: 9 for mostly Chinese, 13 for no Chinese, 11 for mixed. The parts are cut from
// the untrimmed name. nullopt for a name that is empty or blank, which has no ratio to cut by.
std::optional<NameLines> splitName(const QString &name);

// The number of labels of a run from its text: a number rounded half to even; nullopt when the text
// is not a number or does not fit 16 bits. 0 or less is a run without labels.
std::optional<int> labelCount(const QString &text);

// The eleven command lines of one label, 1 to 11 (index 0 is line 1), as text: every line is sent
// character by character in Big5.
using LabelCommands = std::array<QString, 11>;

// Lines 2 to 6, set when the window opens; 1 and 7 to 11 are set by each run.
LabelCommands initialCommands();
// Line 1, the label size, sent first and once more after the last label.
QString sizeCommand();
// Lines 1 and 7 to 11 of a run for a part number, its split name and the copies of each label.
void setRunCommands(LabelCommands &cmds, const QString &partNumber, Symbology symbology, const NameLines &name,
                    const QString &copies);

// The part-number look-up of the label window, with its boxes.
std::optional<QString> findName(Connection &connection, const QString &partNumber);
bool hasLookupLength(const QString &partNumber); // 5 or 13 characters, trimmed

// What keeps a run from sending anything.
Message labelCountRefusal();
Message emptyNameRefusal();
Message portRefusal(const QString &port, const QString &why);

} // namespace nalo::products
