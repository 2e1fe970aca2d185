#include "platform/core/Digest.h"

#include <new>

#ifdef _WIN32
#include <windows.h>
// bcrypt.h takes its types from windows.h.
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif

std::array<std::uint8_t, 20> Sha1(std::string_view data) {
    std::array<std::uint8_t, 20> digest{};
    // A digest over memory fails only when the library cannot allocate its context.
#ifdef _WIN32
    BCRYPT_ALG_HANDLE sha1 = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&sha1, BCRYPT_SHA1_ALGORITHM, nullptr, 0)))
        throw std::bad_alloc();
    const NTSTATUS status =
        BCryptHash(sha1, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                   static_cast<ULONG>(data.size()), digest.data(), static_cast<ULONG>(digest.size()));
    BCryptCloseAlgorithmProvider(sha1, 0);
    if (!BCRYPT_SUCCESS(status))
        throw std::bad_alloc();
#else
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha1(), nullptr) != 1 ||
        size != digest.size())
        throw std::bad_alloc();
#endif
    return digest;
}
