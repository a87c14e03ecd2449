/*
 * Gives the cells of a statement's rows as bytes, text or numbers; the typed readers go through
 * bytes, so a PgResult holding no rows reads as empty text or 0.
 */
#include "history/PgResult.h"

#include <QByteArrayView>

namespace nalo::history {

int PgResult::rows() const
{
    return m_rows ? m_rows->rows() : 0;
}

bool PgResult::isNull(int row, int column) const
{
    return !m_rows || m_rows->isNull(row, column);
}

QByteArrayView PgResult::bytes(int row, int column) const
{
    return m_rows ? m_rows->bytes(row, column) : QByteArrayView();
}

QString PgResult::text(int row, int column) const
{
    return QString::fromUtf8(bytes(row, column));
}

qint64 PgResult::integer(int row, int column) const
{
    // Text that is no whole number gives 0: "12.50" is 0 here and 12.5 through number.
    return bytes(row, column).toByteArray().toLongLong();
}

double PgResult::number(int row, int column) const
{
    return bytes(row, column).toByteArray().toDouble();
}

} // namespace nalo::history
