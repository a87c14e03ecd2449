#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The name of a store's daily export file, built by the export and read by the head office: the one
// place that knows how it is made.
namespace nalo::consolidation {

struct StoreFileName {
    QDate day;     // the day of the export
    QString store; // 門市代號 as stored (untrimmed; may be empty)
    QString stall; // 攤位代號, one character
};

// "20030512A01nalosale2.txt": the day's eight digits, the store code, "nalosale", the stall code, ".txt".
QString storeFileName(const StoreFileName &parts);

// The parts of a store file's name, ".txt" or the ".bak" it takes once loaded: eight digits that are a
// day, the store code (no control character), "nalosale", exactly one stall character (a printable
// one). None for any other name, such as "2024030nalosale4.txt" (no day) or a code with a tab.
std::optional<StoreFileName> parseStoreFileName(const QString &name);

// A loaded file's new name: its last three characters replaced by "bak".
QString loadedName(const QString &name);

} // namespace nalo::consolidation
