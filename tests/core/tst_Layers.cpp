// Reads the includes of src/ and holds them to the direction written in docs/layers.md.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// The build passes the source directory in as a string literal, so the paths do not depend on
// where the test is started.
const QString kSource = QStringLiteral(NALO_SOURCE_DIR);

// folder -> folders it may include, from the table of docs/layers.md.
QHash<QString, QSet<QString>> allowedTable()
{
    // The document itself is read at run time, so changing its table changes what the tests allow.
    // Without it there is nothing to check against, and qFatal ends the run.
    QFile file(kSource + QStringLiteral("/docs/layers.md"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("docs/layers.md is missing");
    QHash<QString, QSet<QString>> table;
    // Matches lines of exactly two cells whose first is a lower-case word. The dashed line under
    // the heading fails the pattern, and the heading itself is skipped by its word "folder".
    static const QRegularExpression row(QStringLiteral("^\\|\\s*([a-z]+)\\s*\\|([^|]*)\\|\\s*$"));
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch() || m.captured(1) == QLatin1String("folder"))
            continue;
        // An empty second cell leaves this set empty, but the folder still gets its entry, which
        // marks it as known and allowed to include no other folder.
        QSet<QString> below;
        for (const QString &name : m.captured(2).split(u','))
            if (!name.trimmed().isEmpty())
                below.insert(name.trimmed());
        table.insert(m.captured(1), below);
    }
    return table;
}

struct Include {
    QString file; // relative to src/
    int line = 0;
    QString name;
};

QList<Include> includesUnder(const QString &folder)
{
    QList<Include> found;
    // Only quoted includes count; those in angle brackets are passed over. The match is made on
    // text line by line, so an include inside an inactive #if block counts too.
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""));
    QDirIterator it(kSource + QStringLiteral("/src/") + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        // Raised before each match, so the first line of a file is reported as 1.
        int number = 0;
        for (const QByteArray &line : file.readAll().split('\n')) {
            ++number;
            const QRegularExpressionMatch m = include.match(QString::fromUtf8(line));
            if (m.hasMatch())
                found << Include{QDir(kSource + QStringLiteral("/src")).relativeFilePath(path), number, m.captured(1)};
        }
    }
    return found;
}

// Treats the library folder as an include root: "core" with "shared/Numbers.h" looks for
// src/core/shared/Numbers.h.
bool existsIn(const QString &library, const QString &name)
{
    return QFileInfo::exists(kSource + QStringLiteral("/src/") + library + u'/' + name);
}

QString where(const Include &inc)
{
    return QStringLiteral("%1:%2 includes \"%3\"").arg(inc.file).arg(inc.line).arg(inc.name);
}

// A cycle in the table, as "a -> b -> a"; empty when there is none.
QString cycleIn(const QHash<QString, QSet<QString>> &table)
{
    // A folder not yet visited has no entry, and value() then gives 0.
    QHash<QString, int> state; // 1 on the path, 2 done
    QStringList path;
    // A depth-first walk, held in a std::function so that the lambda can call itself by name.
    std::function<QString(const QString &)> visit = [&](const QString &node) -> QString {
        state[node] = 1;
        path << node;
        for (const QString &next : table.value(node)) {
            // The next folder is already on the path, so the cycle starts at its place there. With
            // the path a, b, c and c naming b, the result is "b -> c -> b".
            if (state.value(next) == 1)
                return (path.mid(path.indexOf(next)) << next).join(QStringLiteral(" -> "));
            if (state.value(next) == 0)
                if (QString cycle = visit(next); !cycle.isEmpty())
                    return cycle;
        }
        // Off the path and marked done, a folder reached again by another way is neither walked
        // twice nor taken for a cycle.
        path.removeLast();
        state[node] = 2;
        return {};
    };
    // Tries each folder as a start, since one walk need not reach the whole table.
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        if (state.value(it.key()) == 0)
            if (QString cycle = visit(it.key()); !cycle.isEmpty())
                return cycle;
    return {};
}

} // namespace

class tst_Layers : public QObject {
    Q_OBJECT

private slots:
    void tableHasNoCycle()
    {
        const auto table = allowedTable();
        // Guards against a table that was hardly read: with no rows, the loop and the cycle search
        // below would pass without checking anything.
        QVERIFY(table.size() >= 10);
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            for (const QString &below : it.value())
                QVERIFY2(table.contains(below), qPrintable(it.key() + QStringLiteral(" names no folder ") + below));
        const QString cycle = cycleIn(table);
        QVERIFY2(cycle.isEmpty(), qPrintable(cycle));
    }

    // Every folder of core is in the table, and every include of core names a folder the table allows.
    void coreIncludesFollowTheTable()
    {
        // Folders on disk are compared with the table first, so a new folder under src/core fails
        // until it has a row.
        const auto table = allowedTable();
        for (const QString &folder :
             QDir(kSource + QStringLiteral("/src/core")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QVERIFY2(table.contains(folder),
                     qPrintable(QStringLiteral("src/core/%1 is not in docs/layers.md").arg(folder)));
        QStringList wrong;
        for (const Include &inc : includesUnder(QStringLiteral("core"))) {
            // The file path begins with core, so the folder is its second part, while an include
            // name begins with the folder: core/counter/X.cpp including "shared/Y.h" gives counter
            // and shared.
            const QString from = inc.file.section(u'/', 1, 1);
            const QString to = inc.name.section(u'/', 0, 0);
            // A name without a folder, or not found under src/core, is sorted here: found in ui or
            // print it is an upward include, found beside the including file it lacks its folder,
            // and otherwise it is let through.
            if (!inc.name.contains(u'/') || !existsIn(QStringLiteral("core"), inc.name)) {
                if (existsIn(QStringLiteral("ui"), inc.name) || existsIn(QStringLiteral("print"), inc.name))
                    wrong << where(inc) + QStringLiteral(": core reaches above itself");
                else if (existsIn(QStringLiteral("core/") + from, inc.name))
                    wrong << where(inc) + QStringLiteral(": name its folder");
                continue; // the build's generated files
            }
            // Permission is not passed on: if a may include b and b may include c, a still needs c
            // in its own row. Includes within one folder need no entry.
            if (to != from && !table.value(from).contains(to))
                wrong << where(inc) + QStringLiteral(": %1 may not include %2").arg(from, to);
        }
        // Offences are gathered first, so one run lists them all.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    void printIncludesOnlyCore()
    {
        QStringList wrong;
        // A name found in neither place is reported as well; unlike the core check, this one has
        // no exception for generated files.
        for (const Include &inc : includesUnder(QStringLiteral("print")))
            if (!existsIn(QStringLiteral("print"), inc.name) && !existsIn(QStringLiteral("core"), inc.name))
                wrong << where(inc);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    // A module is built on its own over core's interfaces: it includes core's headers and its own
    // files, nothing of print, ui or another module.
    void modulesIncludeOnlyCore()
    {
        const QList<Include> includes = includesUnder(QStringLiteral("modules"));
        // A missing or renamed folder would yield no includes, and the loop would then pass
        // without checking anything.
        QVERIFY(!includes.isEmpty());
        QStringList wrong;
        // The first two parts of the path, such as modules/x, are the module's own root, so a
        // header of a neighbouring module is not found there and is reported.
        for (const Include &inc : includes)
            if (!existsIn(QStringLiteral("core"), inc.name) && !existsIn(inc.file.section(u'/', 0, 1), inc.name))
                wrong << where(inc);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(tst_Layers)
#include "tst_Layers.moc"
