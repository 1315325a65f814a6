# The Linux host: the interface built by Vite, embedded as a Brotli asset table, and the
# GTK 3 + WebKitGTK backend. Included from src/CMakeLists.txt.
pkg_check_modules(WEBKITGTK REQUIRED IMPORTED_TARGET GLOBAL webkit2gtk-4.1 gtk+-3.0 libsoup-3.0)
find_program(NPX npx REQUIRED)

set(interface_stamp ${CMAKE_BINARY_DIR}/interface.stamp)
file(GLOB_RECURSE interface_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/web/*.ts ${PROJECT_SOURCE_DIR}/web/*.tsx ${PROJECT_SOURCE_DIR}/web/*.css
  ${PROJECT_SOURCE_DIR}/web/*.html ${PROJECT_SOURCE_DIR}/web/*.json ${PROJECT_SOURCE_DIR}/web/*.png
  ${PROJECT_SOURCE_DIR}/web/*.svg)
list(FILTER interface_sources EXCLUDE REGEX "\\.test\\.tsx?$")
# Rebuild the interface when a build setting changes, too.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/interface-settings.txt
  CONTENT "${TALVERO_DEFAULT_SERVER_BASE}\n${TALVERO_APP_ROLE}\n")

add_custom_command(
  OUTPUT ${interface_stamp}
  COMMAND ${CMAKE_COMMAND} -E env
          TALVERO_DEFAULT_SERVER_BASE=${TALVERO_DEFAULT_SERVER_BASE}
          TALVERO_APP_ROLE=${TALVERO_APP_ROLE}
          ${NPX} --no-install vite build --logLevel warn
  COMMAND ${CMAKE_COMMAND} -E touch ${interface_stamp}
  DEPENDS ${interface_sources} ${PROJECT_SOURCE_DIR}/vite.config.ts
          ${PROJECT_SOURCE_DIR}/package-lock.json ${CMAKE_BINARY_DIR}/interface-settings.txt
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Building the interface with Vite"
  VERBATIM)

set(embedded_assets ${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_assets.cpp)
add_custom_command(
  OUTPUT ${embedded_assets}
  COMMAND talvero-asset-gen ${TALVERO_DIST_DIR} ${embedded_assets}
  DEPENDS ${interface_stamp} talvero-asset-gen
  COMMENT "Embedding the interface (Brotli, quality 11)"
  VERBATIM)
add_library(talvero_embedded_assets STATIC ${embedded_assets})
target_link_libraries(talvero_embedded_assets PUBLIC talvero_host_core)

add_library(talvero_webkitgtk STATIC
  ${CMAKE_CURRENT_LIST_DIR}/posix/thread_with_stack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webkitgtk/backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webkitgtk/bridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webkitgtk/bridge_script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webkitgtk/desktop_notifications.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webkitgtk/downloads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webkitgtk/file_drops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webkitgtk/main_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webkitgtk/platform_fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webkitgtk/scheme_handler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webkitgtk/web_context.cpp)
target_link_libraries(talvero_webkitgtk PUBLIC talvero_host_core PkgConfig::WEBKITGTK
  Threads::Threads)

# The release host takes no arguments; the test build also lets WebKitWebDriver drive it.
foreach(variant IN ITEMS talvero-public talvero-public-automation)
  add_executable(${variant} ${PROJECT_SOURCE_DIR}/src/main.cpp)
  target_link_libraries(${variant} PRIVATE talvero_webkitgtk talvero_embedded_assets)
endforeach()
target_compile_definitions(talvero-public-automation PRIVATE TALVERO_AUTOMATION_BUILD)

install(TARGETS talvero-public RUNTIME DESTINATION bin)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/webkitgtk/com.talvero.desktop.desktop
        DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/icons/icon.png DESTINATION share/icons/hicolor/256x256/apps
        RENAME com.talvero.desktop.png)

set(CPACK_PACKAGE_NAME talvero-desktop)
set(CPACK_PACKAGE_VENDOR "TALVERO")
set(CPACK_PACKAGE_CONTACT "TALVERO")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "TALVERO Desktop, the customer client of TALVERO")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libwebkit2gtk-4.1-0 (>= 2.40), libgtk-3-0, libbrotli1")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
