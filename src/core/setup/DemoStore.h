#pragma once

#include "products/MasterFile.h"
#include "shared/StoreInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace nalo {

// A ready store to try the program on: nalo.mdb with a profile, a product master and new barcodes,
// the same master as a pnmaster.txt, and a nalosale.ini that sends the devices to plain files.
// Everything comes from a fixed seed, so two demo stores are the same store.
class DemoStore {
public:
    static constexpr int kProductCount = 2000;

    // One row of 料號主檔 as the master refresh stores it from pnmaster.txt: the texts cut at their
    // field widths with their padding blanks (料號 15, 商品名稱 15, 商品類別 8, 產品編號 20 characters).
    using Product = products::MasterRow;

    // A 新產品編號 row: the barcode now on the box and the part number it replaces.
    struct Barcode {
        QString 產品條碼;
        QString 舊條碼;
    };

    struct Summary {
        QString folder; // absolute
        int products = 0;
        int barcodes = 0;
    };

    static StoreInfo profile();
    static QString manager();
    static QList<Product> products(int count = kProductCount);
    static QList<Barcode> barcodes(const QList<Product> &products);

    // One line of pnmaster.txt in Big5, CR LF included. cost, price, stock figures and codes stand
    // where the refresh reads them; the columns it skips carry a group price, the head office's
    // entry day and the unit.
    static QByteArray masterLine(const Product &product);

    // Make the demo store in folder (created when missing). Refuses with NaloError(err::PathFileAccess)
    // when the folder already holds nalo.mdb, pnmaster.txt or nalosale.ini, or cannot be written; on
    // a failure half way the files made so far are removed again.
    static Summary create(const QString &folder);
};

} // namespace nalo
