#pragma once
// The Windows registry, read only: two hives, the 32/64-bit views, case-insensitive key and
// value names, typed values kept as the raw bytes Windows stores (UTF-16LE for strings).
//
//   const RegistryKey* k = reg.open_key(RegistryHive::local_machine,
//                                       "SOFTWARE\\GOG.com\\Games\\1207658924", RegistryView::wow64_64);
//   if (k) if (const RegistryValue* v = k->value("exe")) text = registry_value_text(*v);
//
// On Linux the hives are the .reg text files of a Wine prefix (platform/wine_prefix.hpp).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::platform {

enum class RegistryHive { current_user, local_machine };

// unspecified: what a 64-bit process gets without a view flag (the 64-bit view).
enum class RegistryView { unspecified, wow64_64, wow64_32 };

inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;

struct RegistryValue {
    std::string name;  // UTF-8; "" is the key's default value
    std::uint32_t type = 0;
    std::string data;  // raw bytes
};

struct RegistryKey {
    std::vector<RegistryValue> values;  // in the registry's own order

    // The value of that name, compared without regard to case; null when absent.
    const RegistryValue* value(std::string_view name) const;
};

// REG_SZ, REG_EXPAND_SZ (taken literally) and REG_MULTI_SZ (strings joined by "\n") as text:
// UTF-16 decoded lossily, trailing NULs dropped. Every other type is none.
std::optional<std::string> registry_value_text(const RegistryValue& value);

// The keys of one loaded hive (platform specific).
struct RegistryHiveData;

class Registry {
public:
    Registry();  // no hives: every key is absent
    // Hive files, read on first use (or reused from an earlier Registry while the file's size and
    // modification time are unchanged); a missing or unreadable file is an empty hive.
    Registry(std::filesystem::path user_hive, std::filesystem::path machine_hive);
    ~Registry();
    Registry(Registry&&) noexcept;
    Registry& operator=(Registry&&) noexcept;

    // `sub_key` uses "\" between names. Null when the key does not exist.
    const RegistryKey* open_key(RegistryHive hive, std::string_view sub_key,
                                RegistryView view = RegistryView::unspecified) const;

private:
    const RegistryHiveData& hive(RegistryHive which) const;

    std::filesystem::path paths_[2];
    mutable std::shared_ptr<const RegistryHiveData> loaded_[2];
};

}  // namespace quillmar::platform
