#pragma once

#include "data/Connection.h"
#include "shared/StoreInfo.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

namespace nalo::test {

// A fresh store in a temporary working folder: nalo.mdb made from the schema with one profile row.
// The working folder returns to where it was when the fixture goes.
class TestStore {
public:
    explicit TestStore(bool headOffice = false);
    ~TestStore();

    QString path(const QString &name) const { return m_dir.filePath(name); }
    const StoreInfo &profile() const { return m_profile; }

    // Rows of a table, columns in table order (each row a list), rowid order.
    QList<QVariantList> rows(const QString &table, const QString &where = QString()) const;
    // The same rows as texts, so a mismatch shows which column differs.
    QList<QStringList> texts(const QString &table, const QString &where = QString()) const;
    // Insert a row given in table order.
    void insert(const QString &table, const QVariantList &values) const;
    // A 料號主檔 row as the master refresh writes it: 料號 padded with blanks to 15 characters.
    void insertPart(const QString &number, const QString &name, double cost) const;
    // A 銷售主檔 row with sensible defaults overridden by name.
    void insertSale(const QVariantMap &values) const;
    void exec(const QString &sql, const QVariantList &binds = {}) const;
    // A connection kept for the fixture's life, as a window keeps one (the helpers above use their own,
    // as another program would).
    Connection &db();

    static StoreInfo sampleProfile();

private:
    QTemporaryDir m_dir;
    QString m_previous;
    StoreInfo m_profile;
    std::unique_ptr<Connection> m_db;
};

} // namespace nalo::test
