/*
 * Checks that Connection stores and reads values as Qt's SQLite driver does, and that its results
 * and errors keep their meaning. The data-driven test writes one value through both routes into
 * the same table, compares what SQLite holds, then reads one row back through each reading method.
 * The other tests cover row counts, rowids, missing rows, refused statements and a lock held by a
 * second connection. They share only the path of the database file, which init() rebuilds before
 * each run.
 */
#include "ErrorNumber.h"
#include "data/Connection.h"
#include "data/StoreAccess.h"
#include "shared/NaloError.h"

#include <QDateTime>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

using namespace nalo;

// The cached statements bind and read on SQLite's handle directly; what they store and what they read
// back must be what Qt's driver stores and reads, since every table was written through it.
class tst_Connection : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and again before each data row, so the tests can count on an
    // empty table and on rowids starting at 1.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("t.mdb"));
        QFile::remove(m_path);
        // The temporary Connection closes at the end of this statement. The columns v, n and s
        // have no affinity, NUMERIC and TEXT, so one value meets three conversion rules. k is not
        // a primary key, which keeps the rowid separate from it.
        Connection(m_path, Connection::Create).exec(QStringLiteral("CREATE TABLE t (k INTEGER, v, n NUMERIC, s TEXT)"));
    }

    void bindsAndReadsAsQtsDriver_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("null text") << QVariant(QString());
        QTest::newRow("empty text") << QVariant(QStringLiteral(""));
        QTest::newRow("text") << QVariant(QStringLiteral("滑鼠 'x'"));
        QTest::newRow("invalid") << QVariant();
        QTest::newRow("int") << QVariant(-7);
        QTest::newRow("bool") << QVariant(true);
        QTest::newRow("int64") << QVariant(qint64(1) << 40);
        // Above 2147483647, so binding it as a signed 32-bit integer would store -294967296.
        QTest::newRow("uint") << QVariant(4000000000u);
        QTest::newRow("short") << QVariant::fromValue(qint16(12));
        QTest::newRow("ulonglong") << QVariant::fromValue(quint64(5));
        QTest::newRow("double") << QVariant(12.5);
        // Shows the affinities at work: 3.0 stays real in v, becomes the integer 3 in n and the
        // text 3.0 in s.
        QTest::newRow("whole double") << QVariant(3.0);
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02", 2));
        QTest::newRow("null bytes") << QVariant(QByteArray());
        QTest::newRow("date") << QVariant(QDate(2027, 1, 5));
        QTest::newRow("time") << QVariant(QTime(9, 5, 7, 12));
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2027, 1, 5), QTime(9, 5, 7, 12)));
    }

    void bindsAndReadsAsQtsDriver()
    {
        QFETCH(QVariant, value);
        Connection connection(m_path);
        // Row 1 is written by Connection and row 2 by Qt's driver, with the same value in all
        // three columns.
        connection.execute(QStringLiteral("INSERT INTO t VALUES (1, ?, ?, ?)"), {value, value, value});
        QSqlQuery qt(connection.database());
        QVERIFY(qt.prepare(QStringLiteral("INSERT INTO t VALUES (2, ?, ?, ?)")));
        for (int i = 0; i < 3; ++i)
            qt.addBindValue(value);
        QVERIFY2(qt.exec(), qPrintable(qt.lastError().text()));

        // What is stored: the same kind and the same value in every column.
        const QString stored = QStringLiteral("SELECT typeof(v), quote(v), typeof(n), quote(n), typeof(s), quote(s) "
                                              "FROM t WHERE k = ?");
        // typeof() tells the storage class and quote() the exact literal, so NULL, an empty text
        // and an empty blob stay distinct even though the results are compared as strings.
        QSqlQuery ours = connection.exec(stored, {1});
        QSqlQuery theirs = connection.exec(stored, {2});
        QVERIFY(ours.next() && theirs.next());
        for (int column = 0; column < 6; ++column)
            QCOMPARE(ours.value(column).toString(), theirs.value(column).toString());

        // What is read back: the same type and value, through forEach's row, value() and scalar().
        QSqlQuery read = connection.exec(QStringLiteral("SELECT v, n, s FROM t WHERE k = 2"));
        // All reading is done on row 2, so a difference here can come only from how it is read,
        // not from how it was written.
        QVERIFY(read.next());
        QList<QVariant> rowValues;
        connection.forEach(QStringLiteral("SELECT v, n, s FROM t WHERE k = 2"), {}, [&](const Connection::Row &row) {
            rowValues = {row.value(0), row.value(1), row.value(2)};
        });
        // Also proves that the callback ran; without a row the list would be empty and the
        // indexing below out of range.
        QCOMPARE(rowValues.size(), 3);
        for (int column = 0; column < 3; ++column) {
            // QVariant's equality may convert between numeric types and does not tell the whole
            // story about null, so type and nullness are compared on their own.
            QCOMPARE(rowValues[column].typeId(), read.value(column).typeId());
            QCOMPARE(rowValues[column].isNull(), read.value(column).isNull());
            QCOMPARE(rowValues[column], read.value(column));
        }
        const QVariant first = connection.value(QStringLiteral("SELECT v FROM t WHERE k = ?"), {2});
        QCOMPARE(first.typeId(), read.value(0).typeId());
        QCOMPARE(first, read.value(0));
        QCOMPARE(connection.scalar(QStringLiteral("SELECT v FROM t WHERE k = ?"), {2}), read.value(0));
    }

    void rowsChangedAndRowids()
    {
        Connection connection(m_path);
        // insert() gives the rowid, not k: the first row has k 5 and rowid 1, the second k 6 and
        // rowid 2.
        QCOMPARE(connection.insert(QStringLiteral("INSERT INTO t (k) VALUES (?)"), {5}), 1);
        QCOMPARE(connection.insert(QStringLiteral("INSERT INTO t (k) VALUES (?)"), {6}), 2);
        // Both rows, 5 and 6, satisfy k >= 5, and none satisfies k >= 9, which is a count of 0 and
        // not an error.
        QCOMPARE(connection.execute(QStringLiteral("UPDATE t SET s = 'x' WHERE k >= ?"), {5}), 2);
        QCOMPARE(connection.execute(QStringLiteral("UPDATE t SET s = 'x' WHERE k >= ?"), {9}), 0);
        // Without a row value() gives an invalid variant. An aggregate such as sum() has one row
        // even when nothing matches, and that row holds NULL. scalar() insists on a row and raises
        // NoCurrentRow.
        QVERIFY(!connection.value(QStringLiteral("SELECT k FROM t WHERE k = ?"), {9}).isValid());
        QVERIFY(connection.value(QStringLiteral("SELECT sum(k) FROM t WHERE k = ?"), {9}).isNull());
        QCOMPARE(
            nalo::test::errorNumber([&] { connection.scalar(QStringLiteral("SELECT k FROM t WHERE k = ?"), {9}); }),
            int(err::NoCurrentRow));
        // A row callback that throws leaves the statement reset: it runs again at once.
        QVERIFY_THROWS_EXCEPTION(NaloError, connection.forEach(QStringLiteral("SELECT k FROM t ORDER BY k"), {},
                                                               [](const Connection::Row &) {
                                                                   throw NaloError(err::InvalidArgument, QString());
                                                               }));
        QList<qint64> keys;
        connection.forEach(QStringLiteral("SELECT k FROM t ORDER BY k"), {},
                           [&](const Connection::Row &row) { keys << row.value(0).toLongLong(); });
        QCOMPARE(keys, (QList<qint64>{5, 6}));
    }

    // A failure is told as before: wrong SQL, a wrong number of values, a constraint with SQLite's
    // text, and a lock held by another program with the clear message, the statement usable afterwards.
    void failures()
    {
        Connection connection(m_path);
        connection.exec(QStringLiteral("CREATE UNIQUE INDEX tk ON t (k)"));
        // Turns the null text that stands for no error into a visible word, so the checks below
        // can compare against it.
        const auto detail = [](const std::function<void()> &work) {
            const QString text = nalo::test::errorDetail(work);
            return text.isNull() ? QStringLiteral("no error") : text;
        };
        QVERIFY(detail([&] {
                    connection.execute(QStringLiteral("INSERT INTO nowhere VALUES (1)"));
                }).contains(QStringLiteral("no such table: nowhere")));
        QVERIFY(detail([&] {
                    connection.execute(QStringLiteral("INSERT INTO t (k) VALUES (?)"), {1, 2});
                })
                != QStringLiteral("no error"));
        // A second statement after the semicolon must raise an error, not be dropped silently.
        QVERIFY(detail([&] { connection.execute(QStringLiteral("INSERT INTO t (k) VALUES (1); DELETE FROM t")); })
                != QStringLiteral("no error"));
        const QString insert = QStringLiteral("INSERT INTO t (k) VALUES (?)");
        connection.execute(insert, {1});
        QVERIFY(detail([&] { connection.execute(insert, {1}); }).contains(QStringLiteral("UNIQUE constraint failed")));

        const int timeout = Connection::busyTimeout();
        // Only the opening of other falls between the two calls, so the short wait is meant for it
        // alone and the shared setting is put back at once.
        Connection::setBusyTimeout(50);
        Connection other(m_path);
        Connection::setBusyTimeout(timeout);
        // IMMEDIATE takes the write lock now, before anything is written, so the insert through
        // other meets a lock.
        connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
        QCOMPARE(detail([&] { other.execute(insert, {2}); }),
                 access::lockedMessage(QFileInfo(m_path).absoluteFilePath()));
        connection.execute(QStringLiteral("COMMIT"));
        other.execute(insert, {2});
        // Rows 1 and 2 remain: neither the refused statements nor the locked insert left a row
        // behind.
        QCOMPARE(connection.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

QTEST_GUILESS_MAIN(tst_Connection)
#include "tst_Connection.moc"
