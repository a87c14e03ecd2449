// A whole head-office load (loadStoreFiles) of up to three store files.
//
// The input is cut at "#FILE#" into the files' bytes, written as 20030511A0<n>nalosale2.txt into a
// folder of their own beside a real nalomerge.mdb. A file is loaded exactly when every line of it that
// is not empty is read by parseStoreLine; a loaded file carries its .bak name, a refused one keeps its
// name; the combined table then holds the lines of the loaded files, in name order, as parseStoreLine
// reads them; and a load in which nothing loads leaves the table as it was.

#include "FuzzCheck.h"
#include "consolidation/StoreFileLoad.h"
#include "data/Connection.h"
#include "data/Schema.h"
#include "shared/NaloError.h"
#include "shared/Progress.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

using fuzz::show;
using namespace nalo;

namespace {

// The lines as the reader cuts them: CR LF, CR or LF ends one; the last counts without its end.
QList<QByteArray> linesOf(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    QByteArray line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') {
            line += bytes[i];
            continue;
        }
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        lines << line;
        line.clear();
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

QStringList tableRows(Connection &merge)
{
    QStringList rows;
    QSqlQuery query = merge.exec(QStringLiteral("SELECT * FROM 總合銷售檔 ORDER BY rowid"));
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < 17; ++i)
            values << query.value(i).toString();
        rows << values.join(u'|');
    }
    return rows;
}

QString rowText(const QVariantList &values)
{
    QStringList texts;
    for (const QVariant &value : values)
        texts << value.toString();
    return texts.join(u'|');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::requireBig5();
    static QTemporaryDir dir;
    static const bool made = [] {
        schema::createMergeFile(dir.filePath(kMergeFile));
        return true;
    }();
    (void)made;
    static Connection merge(dir.filePath(kMergeFile));
    QDir folder(dir.filePath(QStringLiteral("in")));
    folder.removeRecursively();
    QDir().mkpath(folder.path());

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QByteArray> files;
    qsizetype from = 0;
    for (qsizetype at; files.size() < 2 && (at = input.indexOf("#FILE#", from)) >= 0; from = at + 6)
        files << input.mid(from, at - from);
    files << input.mid(from);
    QStringList names;
    QMap<QString, std::optional<QStringList>> expected; // the rows of a file that loads
    for (qsizetype n = 0; n < files.size(); ++n) {
        const QString name = QStringLiteral("20030511A0%1nalosale2.txt").arg(n);
        names << name;
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(files[n]) != files[n].size())
            return 0;
        QStringList rows;
        bool loads = true;
        for (const QByteArray &line : linesOf(files[n])) {
            if (line.isEmpty())
                continue;
            try {
                rows << rowText(consolidation::parseStoreLine(line));
            } catch (const NaloError &) {
                loads = false;
                break;
            }
        }
        expected[name] = loads ? std::optional(rows) : std::nullopt;
    }

    const QStringList before = tableRows(merge);
    NoProgress progress;
    const consolidation::LoadResult result = consolidation::loadStoreFiles(merge, folder.path(), progress);

    QStringList seen;
    QStringList rows;
    for (const consolidation::LoadedFile &loaded : result.loaded) {
        seen << loaded.name;
        FUZZ_CHECK(expected.value(loaded.name).has_value(),
                   QStringLiteral("%1 loaded: %2").arg(loaded.name, show(input)));
        FUZZ_CHECK(QFileInfo(folder.filePath(consolidation::loadedName(loaded.name))).isFile()
                       && !QFileInfo::exists(folder.filePath(loaded.name)),
                   loaded.name);
        rows << *expected.value(loaded.name);
    }
    for (const consolidation::RefusedFile &refused : result.refused) {
        seen << refused.name;
        FUZZ_CHECK(!expected.value(refused.name).has_value(),
                   QStringLiteral("%1 refused (%2): %3").arg(refused.name, refused.reason, show(input)));
        FUZZ_CHECK(QFileInfo(folder.filePath(refused.name)).isFile(), refused.name);
    }
    seen.sort();
    FUZZ_CHECK(seen == names, seen.join(u' ') + QStringLiteral(" of ") + names.join(u' '));
    const QStringList after = tableRows(merge);
    if (result.loaded.isEmpty())
        FUZZ_CHECK(after == before, QStringLiteral("a load of nothing changed the table: ") + show(input));
    else
        FUZZ_CHECK(after == rows,
                   QStringLiteral("rows %1 of %2: %3").arg(after.size()).arg(rows.size()).arg(show(input)));
    return 0;
}
