#pragma once

#include <QString>

typedef struct pg_result PGresult;

namespace nalo::history {

// The rows of one statement on the sales history, owned: the texts as the server sent them (UTF-8).
class PgResult {
public:
    explicit PgResult(PGresult *result = nullptr) : m_result(result) {}
    ~PgResult();
    PgResult(PgResult &&other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    PgResult &operator=(PgResult &&other) noexcept;
    PgResult(const PgResult &) = delete;
    PgResult &operator=(const PgResult &) = delete;

    int rows() const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    QByteArrayView bytes(int row, int column) const;
    qint64 integer(int row, int column) const;
    double number(int row, int column) const;

private:
    PGresult *m_result;
};

} // namespace nalo::history
