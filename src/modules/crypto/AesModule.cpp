// The check field's AES on libcrypto (einvoice/Aes.h).
#include "einvoice/Aes.h"
#include "platform/Modules.h"

#include <openssl/evp.h>

#include <memory>

namespace {

class Cipher final : public nalo::einvoice::Aes {
public:
    std::optional<QByteArray> encrypt128Cbc(const QByteArray &key, const QByteArray &iv,
                                            const QByteArray &plain) const override
    {
        std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                EVP_CIPHER_CTX_free);
        // CBC padding adds 1 to 16 bytes, so 16 spare bytes are enough for every length.
        QByteArray out(plain.size() + 16, '\0');
        int written = 0;
        int last = 0;
        const auto bytes = [](const QByteArray &b) { return reinterpret_cast<const unsigned char *>(b.constData()); };
        // The chain stops at the first failure. The lengths are tested before the first library
        // call because EVP reads 16 bytes from each pointer without knowing how long the arrays
        // are.
        if (!context || key.size() != 16 || iv.size() != 16
            || EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, bytes(key), bytes(iv)) != 1
            || EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char *>(out.data()), &written, bytes(plain),
                                 int(plain.size()))
                   != 1
            || EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(out.data()) + written, &last) != 1)
            return std::nullopt;
        // Update writes the whole blocks and Final the padded last one: 20 bytes of input give 16
        // + 16, so the buffer of 36 is cut to 32.
        out.resize(written + last);
        return out;
    }
};

} // namespace

NALO_MODULE(nalo::einvoice::Aes, Cipher)
