#include "commands/secrets_store/secret_files.hpp"

namespace quillmar::commands::secrets_store {

// Replaced by the sealed-file implementation.
Result<std::string> get_or_create_secret(std::string_view, std::size_t) {
    return err("sealed secret files are not built yet");
}

}  // namespace quillmar::commands::secrets_store
