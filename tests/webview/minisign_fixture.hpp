#pragma once
// minisign keys and signatures made in the test with libsodium, in minisign's file formats.
#include <sodium.h>

#include <array>
#include <string>

#include "support/base64.hpp"

namespace quillmar::testing {

struct MinisignKeys {
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};

    MinisignKeys() {
        if (sodium_init() < 0) std::abort();
        crypto_sign_keypair(pk.data(), sk.data());
        randombytes_buf(key_id.data(), key_id.size());
    }

    static std::string bytes(const unsigned char* p, std::size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

    std::string public_key_file() const {
        return "untrusted comment: minisign public key\n" +
               support::base64_encode("Ed" + bytes(key_id.data(), 8) + bytes(pk.data(), pk.size())) + "\n";
    }
    // The form the build setting holds.
    std::string pubkey_setting() const { return support::base64_encode(public_key_file()); }

    std::string raw_sign(const std::string& message) const {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             sk.data());
        return bytes(sig, sizeof sig);
    }

    struct Options {
        bool prehashed = true;
        // What a release's signer writes: the version the file is (see the README).
        std::string trusted_comment = "timestamp:1765000000\tfile:quillmar-1.2.0\tversion:1.2.0";
        std::string comment_signed_as;  // the trusted comment the global signature covers; empty: the same
    };
    static Options legacy() {
        Options o;
        o.prehashed = false;
        return o;
    }
    // A release of `version`, signed as the README tells signers to.
    static Options release(const std::string& version) {
        Options o;
        o.trusted_comment = "timestamp:1765000000\tfile:quillmar\tversion:" + version;
        return o;
    }
    static Options comment(std::string shown, std::string signed_as) {
        Options o;
        o.trusted_comment = std::move(shown);
        o.comment_signed_as = std::move(signed_as);
        return o;
    }
    // A .minisig file for `message`.
    std::string sign(const std::string& message, Options o) const {
        std::string signed_data = message;
        if (o.prehashed) {
            unsigned char hash[crypto_generichash_BYTES_MAX];
            crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                               nullptr, 0);
            signed_data = bytes(hash, sizeof hash);
        }
        const std::string sig = raw_sign(signed_data);
        const std::string global =
            raw_sign(sig + (o.comment_signed_as.empty() ? o.trusted_comment : o.comment_signed_as));
        return "untrusted comment: signature from minisign secret key\n" +
               support::base64_encode(std::string(o.prehashed ? "ED" : "Ed") + bytes(key_id.data(), 8) + sig) + "\n" +
               "trusted comment: " + o.trusted_comment + "\n" + support::base64_encode(global) + "\n";
    }
    std::string sign(const std::string& message) const { return sign(message, Options{}); }
};

}  // namespace quillmar::testing
