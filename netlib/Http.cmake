# The HTTP side of netlib: cpp-httplib for the tests' local server (with OpenSSL for
# their certificates) and the embedded trust bundle.
# Included by netlib/CMakeLists.txt after the netlib target is made.
pkg_check_modules(NETLIB_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# The local server and its certificates are a library of their own that only test
# binaries link.
file(GLOB netlib_testing_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/testing/*.cpp")
add_library(netlib_testing STATIC EXCLUDE_FROM_ALL ${netlib_testing_sources})
target_include_directories(netlib_testing PUBLIC "${CMAKE_SOURCE_DIR}")
target_link_libraries(netlib_testing PUBLIC netlib PkgConfig::NETLIB_HTTPLIB PkgConfig::NETLIB_SSL Threads::Threads)
zj_own_code(netlib_testing)
if(TARGET netlib_tests)
  target_link_libraries(netlib_tests PRIVATE netlib_testing)
endif()

# Embeds the system's CA bundle in netlib: the only trust store of its TLS connections.
set(ZJ_CA_BUNDLE_FILE "/etc/ssl/certs/ca-certificates.crt" CACHE FILEPATH "PEM bundle that netlib trusts")
if(NOT EXISTS "${ZJ_CA_BUNDLE_FILE}")
  message(FATAL_ERROR "netlib: the CA bundle ${ZJ_CA_BUNDLE_FILE} is missing; "
    "install the Debian package ca-certificates (scripts/install-deps does).")
endif()
file(READ "${ZJ_CA_BUNDLE_FILE}" ZJ_CA_BUNDLE_TEXT)
string(FIND "${ZJ_CA_BUNDLE_TEXT}" ")pem\"" ZJ_CA_BUNDLE_CLASH)
if(NOT ZJ_CA_BUNDLE_CLASH EQUAL -1)
  message(FATAL_ERROR "netlib: ${ZJ_CA_BUNDLE_FILE} holds the text that ends the embedded literal")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ZJ_CA_BUNDLE_FILE}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/src/detail/EmbeddedTrustBundle.cpp.in"
  "${CMAKE_CURRENT_BINARY_DIR}/generated/EmbeddedTrustBundle.cpp" @ONLY)
target_sources(netlib PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/generated/EmbeddedTrustBundle.cpp")
unset(ZJ_CA_BUNDLE_TEXT)

