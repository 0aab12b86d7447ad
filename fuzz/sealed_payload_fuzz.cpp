// Sealed payloads: a sealed text opens to what was sealed (when that is text); one changed byte after the prefix,
// or a cut, is always refused; any stored text is either refused or passed on unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>

#include "fuzz_check.hpp"
#include "offline_store/sealed_payload.hpp"
#include "support/text.hpp"

using namespace quillmar;
using offline_store::kSealedPrefix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::array<std::uint8_t, 32> key = [] {
        std::array<std::uint8_t, 32> k{};
        for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 7 + 1);
        return k;
    }();
    FuzzedDataProvider fdp(data, size);
    const std::size_t where = fdp.ConsumeIntegral<std::uint16_t>();
    const auto flip = static_cast<char>(fdp.ConsumeIntegralInRange<int>(1, 255));
    const std::string plain = fdp.ConsumeRemainingBytesAsString();

    // Stored texts straight from the database.
    auto opened = offline_store::decrypt_payload(key, plain);
    if (!plain.starts_with(kSealedPrefix)) QM_FUZZ_CHECK(opened.ok() && *opened == plain);
    else QM_FUZZ_CHECK(!opened.ok());  // a forgery

    auto sealed = offline_store::encrypt_payload(key, plain);
    QM_FUZZ_CHECK(sealed.ok() && sealed->starts_with(kSealedPrefix));
    // Payloads are text: bytes that are not UTF-8 are refused when opened, never returned changed.
    auto back = offline_store::decrypt_payload(key, *sealed);
    if (support::is_valid_utf8(plain)) QM_FUZZ_CHECK(back.ok() && *back == plain);
    else QM_FUZZ_CHECK(!back.ok());

    std::string changed = *sealed;
    const std::size_t at = kSealedPrefix.size() + where % (changed.size() - kSealedPrefix.size());
    changed[at] = static_cast<char>(changed[at] ^ flip);
    QM_FUZZ_CHECK(!offline_store::decrypt_payload(key, changed).ok());
    QM_FUZZ_CHECK(!offline_store::decrypt_payload(key, std::string_view(*sealed).substr(0, at)).ok());

    std::array<std::uint8_t, 32> other = key;
    other[where % other.size()] ^= static_cast<std::uint8_t>(flip);
    QM_FUZZ_CHECK(!offline_store::decrypt_payload(other, *sealed).ok());
    return 0;
}
