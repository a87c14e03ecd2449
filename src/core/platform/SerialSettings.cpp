/*
 * Cuts a settings text at its commas, reads the parts one by one and judges them together at the
 * end, so a single throw covers whatever is wrong with the text.
 */
#include "platform/SerialSettings.h"

#include "shared/NaloError.h"

#include <QStringList>

namespace nalo {

SerialSettings parseSerialSettings(const QString &settings)
{
    const QStringList parts = settings.split(u',');
    // These stay false unless a part is read, so a text without exactly four parts fails the check
    // below.
    bool baudOk = false, dataOk = false, stopOk = false;
    SerialSettings s;
    if (parts.size() == 4) {
        s.baud = parts[0].trimmed().toInt(&baudOk);
        const QString parityText = parts[1].trimmed().toLower();
        s.parity = parityText.size() == 1 ? parityText[0].toLatin1() : 0;
        s.dataBits = parts[2].trimmed().toInt(&dataOk);
        s.stopBits = parts[3].trimmed().toInt(&stopOk);
    }
    // 0 marks a parity part that is not one character long; it is ruled out before the letters are
    // searched.
    const bool parityOk = s.parity != 0 && QByteArrayLiteral("noems").contains(s.parity);
    if (!baudOk || s.baud <= 0 || !dataOk || s.dataBits < 5 || s.dataBits > 8 || !stopOk || s.stopBits < 1
        || s.stopBits > 2 || !parityOk)
        throw NaloError(err::InvalidArgument, QStringLiteral("序列埠設定錯誤: %1").arg(settings));
    return s;
}

} // namespace nalo
