#pragma once

#include <QByteArray>

#include <optional>

// The QR codes' check field's cipher, libcrypto's, in the module nalo_crypto (src/modules/crypto).
namespace nalo::einvoice {

class Aes {
public:
    static constexpr const char *kModule = "nalo_crypto";
    static constexpr const char *kInterface = "einvoice.Aes/1";

    // AES-128-CBC with PKCS#7 padding of plain under the 16-byte key and iv; nullopt when libcrypto fails.
    virtual std::optional<QByteArray> encrypt128Cbc(const QByteArray &key, const QByteArray &iv,
                                                    const QByteArray &plain) const = 0;

protected:
    ~Aes() = default;
};

} // namespace nalo::einvoice
