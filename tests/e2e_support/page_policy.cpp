// Prints the content security policy that the shell sends with every page, so the browser
// suite can serve the built pages under the same policy.
#include <cstdio>

#include "manifest/app_manifest.hpp"

int main() {
    std::printf("%s\n", quillmar::manifest::content_security_policy().c_str());
    return 0;
}
