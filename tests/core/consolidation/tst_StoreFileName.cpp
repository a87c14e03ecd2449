// A store file's name read strictly: the day, the store code and the stall code back as the export
// put them, and names that only look like one refused.

#include "consolidation/StoreFileName.h"

#include <QtTest>

using namespace nalo::consolidation;

// Names and their expected parts sit in names_data, and Qt Test runs names once for each row, so a
// new name form needs only a new row.
class tst_StoreFileName : public QObject {
    Q_OBJECT
private slots:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        // The three parts are joined into one text, so a refused name can be expected as an empty
        // one.
        QTest::addColumn<QString>("parts"); // day|store|stall; empty: not a store file's name
        QTest::newRow("export name") << "20030512A01nalosale2.txt"
                                     << "2003-05-12|A01|2";
        QTest::newRow("loaded") << "20030512A01nalosale2.bak"
                                << "2003-05-12|A01|2";
        // The word nalosale stands twice here. Only the last one divides store code from stall,
        // and the blanks around the first belong to the code.
        QTest::newRow("store code with blanks and the word") << "20030512 nalosale nalosale2.txt"
                                                             << "2003-05-12| nalosale |2";
        QTest::newRow("no store code") << "20030512nalosale2.txt"
                                       << "2003-05-12||2";
        // With one digit short, the first eight characters are "2024030n", which is no day.
        QTest::newRow("seven digits") << "2024030nalosale4.txt"
                                      << "";
        // Eight digits are not enough: February has no 30th.
        QTest::newRow("not a day") << "20240230A01nalosale2.txt"
                                   << "";
        QTest::newRow("no stall") << "20030512A01nalosale.txt"
                                  << "";
        QTest::newRow("two stall characters") << "20030512A01nalosale23.txt"
                                              << "";
        QTest::newRow("tab in the store code") << "20030512A\t01nalosale2.txt"
                                               << "";
        QTest::newRow("line feed as the stall") << "20030512A01nalosale\n.txt"
                                                << "";
        QTest::newRow("capital letters") << "20030512A01NALOSALE2.txt"
                                         << "";
        QTest::newRow("other extension") << "20030512A01nalosale2.TXT"
                                         << "";
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, parts);
        const std::optional<StoreFileName> read = parseStoreFileName(name);
        // A refused name yields a null QString, which compares equal to the empty text in the
        // data.
        QCOMPARE(read ? read->day.toString(Qt::ISODate) + u'|' + read->store + u'|' + read->stall : QString(), parts);
        // The parts don't hold the extension, so a .bak name can't be rebuilt from them and only
        // .txt names make the round trip.
        if (read && name.endsWith(".txt"))
            QCOMPARE(storeFileName(*read), name);
    }
};

QTEST_GUILESS_MAIN(tst_StoreFileName)
#include "tst_StoreFileName.moc"
