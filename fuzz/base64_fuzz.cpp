// Strict Base64: whatever decodes re-encodes to the same text, and every encoding decodes back.
#include "fuzz_check.hpp"
#include "support/base64.hpp"

using namespace quillmar::support;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in = fuzz::text(data, size);
    auto decoded = base64_decode(in);
    if (decoded) QM_FUZZ_CHECK(base64_encode(*decoded) == in);
    else QM_FUZZ_CHECK(!decoded.error().empty());
    auto back = base64_decode(base64_encode(in));
    QM_FUZZ_CHECK(back && *back == in);
    return 0;
}
