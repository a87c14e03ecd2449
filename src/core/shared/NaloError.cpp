/*
 * Builds the error's what() text up front, so that what() only hands out stored bytes, and words
 * the general failure box from a number and a detail.
 */
#include "shared/NaloError.h"

namespace nalo {

// The number and detail give UTF-8 such as "error 53: ..."; m_what reads m_detail, not the
// moved-from parameter, so m_detail must stay declared before it.
NaloError::NaloError(int number, QString detail)
    : m_number(number), m_detail(std::move(detail)),
      m_what(QStringLiteral("error %1: %2").arg(number).arg(m_detail).toUtf8())
{
}

Message generalErrorReport(int number, const QString &detail)
{
    return Message{generalErrorPrompt(number), generalErrorTitle, BoxIcon::None, BoxButtons::Ok, detail};
}

QString generalErrorPrompt(int number)
{
    return QStringLiteral("其他錯誤發生 Err Code ") + QString::number(number)
           + QStringLiteral("請詳細記下發生錯誤之操作過程,並通知程式設計人員");
}

} // namespace nalo
