#pragma once

#include "history/PostgresClient.h"

#include <QString>

#include <memory>

namespace nalo::history {

// The rows of one statement on the sales history, owned: the texts as the server sent them (UTF-8).
class PgResult {
public:
    explicit PgResult(std::unique_ptr<PgRows> rows = {}) : m_rows(std::move(rows)) {}

    int rows() const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    QByteArrayView bytes(int row, int column) const;
    qint64 integer(int row, int column) const;
    double number(int row, int column) const;

private:
    std::unique_ptr<PgRows> m_rows;
};

} // namespace nalo::history
