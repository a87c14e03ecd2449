/*
 * Checks that RowidTableModel edits and deletes exactly the row it is pointed at in a table that
 * has no key. One test uses rows with identical values, the other a row changed behind the model's
 * back; both read the table through the store to see what was really written.
 */
#include "TestStore.h"
#include "data/Connection.h"
#include "data/RowidTableModel.h"

#include <QtTest>

using namespace nalo;

class tst_RowidTableModel : public QObject {
    Q_OBJECT
private slots:
    void identicalLinesAreEditedAndDeletedOneAtATime()
    {
        test::TestStore store;
        for (int i = 0; i < 3; ++i)
            store.insert("臨時銷售檔", {"12345", "滑鼠", 1, 100, 100});
        Connection c;
        RowidTableModel model(nullptr, c.database(), "臨時銷售檔");
        QVERIFY(model.refresh());
        QCOMPARE(model.rowCount(), 3);
        // The table has five columns. The extra one does not shift them: model column 3 is still
        // 價格.
        QCOMPARE(model.columnCount(), 6);
        QSignalSpy written(&model, &RowidTableModel::rowWritten);

        QVERIFY(model.setData(model.index(1, 3), 80));
        QCOMPARE(written.count(), 1);
        auto rows = store.rows("臨時銷售檔");
        QCOMPARE(rows[0][3].toInt(), 100);
        QCOMPARE(rows[1][3].toInt(), 80);
        QCOMPARE(rows[2][3].toInt(), 100);

        QVERIFY(model.removeRow(2));
        QVERIFY(model.refresh());
        rows = store.rows("臨時銷售檔");
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1][3].toInt(), 80);
        QCOMPARE(model.rowCount(), 2);
    }

    void aRowChangedElsewhereIsStillFound()
    {
        test::TestStore store;
        store.insert("臨時銷售檔", {"12345", "滑鼠", 1, 100, 100});
        Connection c;
        RowidTableModel model(nullptr, c.database(), "臨時銷售檔");
        QVERIFY(model.refresh());
        // The model still holds 100 from its refresh. An update that looked the row up by its old
        // values would now find nothing.
        store.exec("UPDATE 臨時銷售檔 SET 價格 = 90");
        QVERIFY(model.setData(model.index(0, 2), 4));
        const auto rows = store.rows("臨時銷售檔");
        QCOMPARE(rows[0][2].toInt(), 4);
        QCOMPARE(rows[0][3].toInt(), 90);
    }
};

QTEST_GUILESS_MAIN(tst_RowidTableModel)
#include "tst_RowidTableModel.moc"
