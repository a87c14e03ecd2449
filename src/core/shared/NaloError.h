#pragma once

#include "shared/Dialogs.h"

#include <QString>
#include <exception>

namespace nalo {

// Error numbers carry meaning across the program: a lookup learns that nothing matched from
// NoCurrentRow, a missing optional file is passed over on FileNotFound.
namespace err {
constexpr int InvalidArgument = 5;
constexpr int Overflow = 6;
constexpr int FileNotFound = 53;
constexpr int PathFileAccess = 75;
constexpr int NoCurrentRow = 3021;
constexpr int ClosedObject = 3704;
// Any failure reported by the database engine (the number the data layer has always shown).
constexpr int Database = -2147467259;
} // namespace err

class NaloError : public std::exception {
public:
    NaloError(int number, QString detail);

    int number() const { return m_number; }
    const QString &detail() const { return m_detail; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_number;
    QString m_detail;
    QByteArray m_what;
};

// The program-wide report of an unexpected failure.
QString generalErrorPrompt(int number);
inline const QString generalErrorTitle = QStringLiteral("程式錯誤");
// The box of that report: no icon, OK, the cause in its details.
Message generalErrorReport(int number, const QString &detail);
inline Message generalErrorReport(const NaloError &error)
{
    return generalErrorReport(error.number(), error.detail());
}

} // namespace nalo
