# Deployment values supplied when the program is built. Each is a cache variable
# (cmake -DQM_API_BASE_URL=...), written into the generated header
# <quillmar/build_settings.hpp>. Secrets have no default and are never committed: an empty
# secret makes the feature that needs it fail with a clear error.

# The Quillmar service: its API (which also serves the update feed) and its public web site.
set(QM_API_BASE_URL "https://api.quillmar.app" CACHE STRING "Quillmar service API base URL (https)")
set(QM_WEB_SITE_URL "https://quillmar.app" CACHE STRING "Quillmar web site base URL")

set(QM_SUPPORT_EMAIL "support@quillmar.app" CACHE STRING "Support e-mail address of the service")

# Built into the web UI; none is a secret (the sign-in key is the service's publishable key, the
# captcha key its public site key). Empty means the UI asks the service's public configuration
# for the sign-in values, and runs without a captcha widget.
set(QM_SIGNIN_SERVICE_URL "" CACHE STRING "Base URL (https origin) of the hosted sign-in service")
set(QM_SIGNIN_PUBLISHABLE_KEY "" CACHE STRING "Publishable client key of the hosted sign-in service")
set(QM_CAPTCHA_SITE_KEY "" CACHE STRING "Site key of the captcha widget")

# The settings the web UI build receives (desktop-ui/src/config/buildSettings.ts); the build
# passes the configured values, and a build outside CMake reads the defaults from this file.
set(QM_WEBUI_SETTINGS QM_API_BASE_URL QM_WEB_SITE_URL QM_SUPPORT_EMAIL QM_SIGNIN_SERVICE_URL
    QM_SIGNIN_PUBLISHABLE_KEY QM_CAPTCHA_SITE_KEY QM_CAPTCHA_HOST)

# Hosts the web UI calls or loads from; they become sources of the content security policy.
set(QM_SIGNIN_SERVICE_DOMAIN "supabase.co" CACHE STRING "Domain of the hosted sign-in service (any subdomain is allowed)")
set(QM_STEAM_STATIC_CDN_DOMAIN "steamstatic.com" CACHE STRING "Steam's static-content CDN domain (any subdomain is allowed)")
set(QM_STEAM_IMAGE_CDN_DOMAIN "akamaihd.net" CACHE STRING "CDN domain that serves Steam images (any subdomain is allowed)")
set(QM_GAME_DB_IMAGE_HOST "images.igdb.com" CACHE STRING "Host of the game database's images")
set(QM_CAPTCHA_HOST "challenges.cloudflare.com" CACHE STRING "Host of the bot-challenge (captcha) widget")

# Updater: the minisign public key of whoever signs the releases, as the Base64 text of the
# two-line public-key file. Empty means update checks fail with a clear error.
set(QM_UPDATER_PUBKEY "" CACHE STRING "Updater public key (Base64 of a minisign public-key file)")

# Epic account service (account links).
set(QM_EPIC_TOKEN_HOST "account-public-service-prod.ol.epicgames.com" CACHE STRING "Host of the Epic account service's OAuth token endpoint")
set(QM_EPIC_CLIENT_ID "" CACHE STRING "Epic OAuth client id (32 lower-case hex characters)")
set(QM_EPIC_CLIENT_SECRET "" CACHE STRING "Epic OAuth client secret (never committed)")
set(QM_EPIC_WEB_DOMAIN "epicgames.com" CACHE STRING "Domain of the Epic Games web site")

# The API origin (scheme and host, no path) is what the policy and the update feed name. Plain
# http is accepted only for a loopback host with a port: the real-program test build points the
# program at a fake service on this machine; tokens never travel unencrypted off the machine.
if(QM_API_BASE_URL MATCHES "^https://[^/?#]+")
  string(REGEX MATCH "^https://[^/?#]+" QM_API_ORIGIN "${QM_API_BASE_URL}")
elseif(QM_API_BASE_URL MATCHES "^http://(127\\.0\\.0\\.1|localhost):[0-9]+(/|$)")
  string(REGEX MATCH "^http://[^/?#]+" QM_API_ORIGIN "${QM_API_BASE_URL}")
else()
  message(FATAL_ERROR "QM_API_BASE_URL must be an https URL (or http://127.0.0.1:<port> for tests), got '${QM_API_BASE_URL}'")
endif()
# The hosted sign-in service is an https origin (or empty); plain http only on a loopback host
# with a port, where the real-program tests serve a stand-in of its sign-in page.
if(NOT QM_SIGNIN_SERVICE_URL STREQUAL ""
   AND NOT QM_SIGNIN_SERVICE_URL MATCHES "^https://[^/?#]+/?$"
   AND NOT QM_SIGNIN_SERVICE_URL MATCHES "^http://(127\\.0\\.0\\.1|localhost):[0-9]+/?$")
  message(FATAL_ERROR "QM_SIGNIN_SERVICE_URL must be empty or an https origin (or http://127.0.0.1:<port> for tests), got '${QM_SIGNIN_SERVICE_URL}'")
endif()
foreach(v QM_SIGNIN_SERVICE_DOMAIN QM_STEAM_STATIC_CDN_DOMAIN QM_STEAM_IMAGE_CDN_DOMAIN QM_GAME_DB_IMAGE_HOST QM_CAPTCHA_HOST)
  if(NOT ${v} MATCHES "^[A-Za-z0-9.-]+$")
    message(FATAL_ERROR "${v} must be a bare host name, got '${${v}}'")
  endif()
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.hpp.in ${CMAKE_BINARY_DIR}/generated/quillmar/build_settings.hpp @ONLY)
