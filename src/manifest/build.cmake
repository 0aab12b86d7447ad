# The embedded web UI: builds desktop-ui/ with npm (or, with QM_WEBUI=OFF, takes the small
# fixture site beside this file) and generates the asset table that quillmar_lib links.
set(QM_UI_DIR ${CMAKE_SOURCE_DIR}/desktop-ui)
set(QM_UI_OUT ${CMAKE_BINARY_DIR}/webui)

# The generator is a host program; it shares the page scanner with the library.
add_executable(asset_table_gen
  ${CMAKE_SOURCE_DIR}/tools/asset_table_gen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_scripts.cpp
  ${CMAKE_SOURCE_DIR}/src/support/base64.cpp)
target_include_directories(asset_table_gen PRIVATE ${CMAKE_SOURCE_DIR}/src)
pkg_check_modules(QM_GEN_DEPS REQUIRED IMPORTED_TARGET libbrotlienc libsodium)
target_link_libraries(asset_table_gen PRIVATE PkgConfig::QM_GEN_DEPS)

if(QM_WEBUI)
  find_program(QM_NPM npm REQUIRED)
  # npm ci only when node_modules is missing or the lock file changed: npm writes
  # node_modules/.package-lock.json, which then stands for the installed tree. The tree is shared
  # by every build folder of this checkout, and a new folder runs this step once: it installs only
  # when the tree is older than package.json or the lock, so it never reinstalls a current tree
  # under a suite that is using it, and leaves the tree's time alone for the other folders.
  set(QM_UI_INSTALLED ${QM_UI_DIR}/node_modules/.package-lock.json)
  add_custom_command(
    OUTPUT ${QM_UI_INSTALLED}
    COMMAND sh -c "[ -f node_modules/.package-lock.json ] && [ ! package-lock.json -nt node_modules/.package-lock.json ] && [ ! package.json -nt node_modules/.package-lock.json ] || { '${QM_NPM}' ci --no-audit --no-fund --prefer-offline && touch node_modules/.package-lock.json; }"
    DEPENDS ${QM_UI_DIR}/package-lock.json ${QM_UI_DIR}/package.json
    WORKING_DIRECTORY ${QM_UI_DIR}
    COMMENT "Installing the web UI's packages (npm ci)"
    VERBATIM)

  # The pages' modules count through the dependency file the build writes (the files it read),
  # so a test or a fake of the web UI is no input of the program's. The copied files and the
  # configuration are listed here.
  file(GLOB_RECURSE QM_UI_SOURCES CONFIGURE_DEPENDS ${QM_UI_DIR}/public/* ${QM_UI_DIR}/pages/*)
  file(GLOB QM_UI_CONFIG CONFIGURE_DEPENDS ${QM_UI_DIR}/*.ts ${QM_UI_DIR}/*.json ${QM_UI_DIR}/*.html)
  set(QM_UI_SITE ${QM_UI_OUT}/dist)
  set(QM_UI_BUILT ${QM_UI_OUT}/dist.stamp)
  set(QM_UI_DEPFILE ${QM_UI_OUT}/dist.d)
  set(QM_UI_ENV QM_UI_OUT_DIR=${QM_UI_SITE} QM_UI_DEPFILE=${QM_UI_DEPFILE} QM_UI_STAMP=${QM_UI_BUILT})
  foreach(v IN LISTS QM_WEBUI_SETTINGS)
    list(APPEND QM_UI_ENV "${v}=${${v}}")
  endforeach()
  add_custom_command(
    OUTPUT ${QM_UI_BUILT}
    COMMAND ${CMAKE_COMMAND} -E env ${QM_UI_ENV} ${QM_NPM} run --silent build
    COMMAND ${CMAKE_COMMAND} -E touch ${QM_UI_BUILT}
    DEPENDS ${QM_UI_INSTALLED} ${QM_UI_SOURCES} ${QM_UI_CONFIG} ${CMAKE_SOURCE_DIR}/cmake/build_settings.cmake
    DEPFILE ${QM_UI_DEPFILE}
    WORKING_DIRECTORY ${QM_UI_DIR}
    COMMENT "Building the web UI"
    VERBATIM)
else()
  file(GLOB_RECURSE QM_UI_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fixture_site/*)
  set(QM_UI_SITE ${CMAKE_CURRENT_LIST_DIR}/fixture_site)
  set(QM_UI_BUILT ${QM_UI_SOURCES})
endif()

set(QM_ASSET_TABLE_CPP ${QM_UI_OUT}/table/webui_asset_table.cpp)
set(QM_ASSET_TABLE_BIN ${QM_UI_OUT}/table/webui_assets.bin)
add_custom_command(
  OUTPUT ${QM_ASSET_TABLE_CPP} ${QM_ASSET_TABLE_BIN}
  COMMAND asset_table_gen ${QM_UI_SITE} ${QM_UI_OUT}/table
  DEPENDS asset_table_gen ${QM_UI_BUILT}
  COMMENT "Generating the embedded asset table"
  VERBATIM)
# On its own, out of the library's batches: a change of the web UI recompiles only the table.
set_source_files_properties(${QM_ASSET_TABLE_CPP} PROPERTIES GENERATED TRUE OBJECT_DEPENDS ${QM_ASSET_TABLE_BIN}
                            SKIP_UNITY_BUILD_INCLUSION ON)
target_sources(quillmar_lib PRIVATE ${QM_ASSET_TABLE_CPP})
