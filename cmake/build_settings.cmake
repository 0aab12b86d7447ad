# Deployment values supplied when the program is built. Each is a cache variable
# (cmake -DQM_API_BASE_URL=...), written into the generated header
# <quillmar/build_settings.hpp>. Secrets have no default and are never committed: an empty
# secret makes the feature that needs it fail with a clear error.
set(QM_API_BASE_URL "https://api.quillmar.app" CACHE STRING "Quillmar service API base URL")
set(QM_WEB_SITE_URL "https://quillmar.app" CACHE STRING "Quillmar web site base URL")
set(QM_EPIC_TOKEN_HOST "account-public-service-prod.ol.epicgames.com" CACHE STRING "Host of the Epic account service's OAuth token endpoint")
set(QM_EPIC_CLIENT_ID "" CACHE STRING "Epic OAuth client id (32 lower-case hex characters)")
set(QM_EPIC_CLIENT_SECRET "" CACHE STRING "Epic OAuth client secret (never committed)")
set(QM_EPIC_WEB_DOMAIN "epicgames.com" CACHE STRING "Domain of the Epic Games web site")

configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.hpp.in ${CMAKE_BINARY_DIR}/generated/quillmar/build_settings.hpp @ONLY)
