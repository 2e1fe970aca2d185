#include "platform/core/Digest.h"

#include <new>

#ifdef _WIN32
#include <windows.h>
// bcrypt.h takes its types from windows.h.
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif

namespace {
#ifdef _WIN32
using TAlgorithm = LPCWSTR;
#else
using TAlgorithm = const EVP_MD*;
#endif

template <size_t N> std::array<std::uint8_t, N> Digest(std::string_view data, TAlgorithm algorithm) {
    std::array<std::uint8_t, N> digest{};
    // A digest over memory fails only when the library cannot allocate its context.
#ifdef _WIN32
    BCRYPT_ALG_HANDLE provider = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, algorithm, nullptr, 0)))
        throw std::bad_alloc();
    const NTSTATUS status =
        BCryptHash(provider, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                   static_cast<ULONG>(data.size()), digest.data(), static_cast<ULONG>(digest.size()));
    BCryptCloseAlgorithmProvider(provider, 0);
    if (!BCRYPT_SUCCESS(status))
        throw std::bad_alloc();
#else
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, algorithm, nullptr) != 1 ||
        size != digest.size())
        throw std::bad_alloc();
#endif
    return digest;
}
} // namespace

std::array<std::uint8_t, 20> Sha1(std::string_view data) {
#ifdef _WIN32
    return Digest<20>(data, BCRYPT_SHA1_ALGORITHM);
#else
    return Digest<20>(data, EVP_sha1());
#endif
}

std::array<std::uint8_t, 32> Sha256(std::string_view data) {
#ifdef _WIN32
    return Digest<32>(data, BCRYPT_SHA256_ALGORITHM);
#else
    return Digest<32>(data, EVP_sha256());
#endif
}

std::string Sha256Hex(std::string_view data) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : Sha256(data)) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}
