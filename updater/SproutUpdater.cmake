# The SproutUpdater program on top of the updater library, and what its run needs:
# jsoncpp for the update answers, OpenSSL's libcrypto for the package check, and the
# two built-in settings.
pkg_check_modules(UPD_JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(UPD_CRYPTO REQUIRED IMPORTED_TARGET libcrypto)

set(SPROUT_UPDATE_SERVICE_URL "https://update.sprout.invalid" CACHE STRING
  "Built-in address of the update service (SPROUT_UPDATE_SERVICE overrides it at run time)")
set(SPROUT_PUBLISHER_KEY_FILE "${CMAKE_CURRENT_SOURCE_DIR}/publisher_key.pem" CACHE FILEPATH
  "PEM Ed25519 public key whose signatures packages must carry (SPROUT_PUBLISHER_KEY overrides it at run time)")

# The key is built in, so a changed key file re-runs CMake.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${SPROUT_PUBLISHER_KEY_FILE}")
file(READ "${SPROUT_PUBLISHER_KEY_FILE}" SPROUT_PUBLISHER_KEY_PEM)
file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/UpdaterDefaults.cpp" @ONLY CONTENT [=[
#include "updater/UpdaterDefaults.h"

namespace updater {

const char kDefaultUpdateService[] = "@SPROUT_UPDATE_SERVICE_URL@";
const char kDefaultPublisherKey[] = R"SPROUTKEY(@SPROUT_PUBLISHER_KEY_PEM@)SPROUTKEY";

} // namespace updater
]=])
target_sources(updater_core PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/UpdaterDefaults.cpp")
target_link_libraries(updater_core PUBLIC PkgConfig::UPD_JSONCPP PRIVATE PkgConfig::UPD_CRYPTO)

add_executable(SproutUpdater SproutUpdaterMain.cc)
target_link_libraries(SproutUpdater PRIVATE updater_core)
zj_own_code(SproutUpdater)

# The game the end-to-end tests stop, replace and start again.
add_executable(updater_game_fixture tests/fixture/GameFixture.cc)
zj_own_code(updater_game_fixture)

if(TARGET updater_tests)
  add_dependencies(updater_tests SproutUpdater updater_game_fixture update_service updater_host)
  target_link_libraries(updater_tests PRIVATE PkgConfig::UPD_CRYPTO)
  target_compile_definitions(updater_tests PRIVATE
    ZJ_SPROUT_UPDATER="$<TARGET_FILE:SproutUpdater>"
    ZJ_GAME_FIXTURE="$<TARGET_FILE:updater_game_fixture>"
    ZJ_UPDATE_SERVICE="$<TARGET_FILE:update_service>"
    ZJ_UPDATER_HOST="$<TARGET_FILE:updater_host>"
    ZJ_PUBLISHER_KEY_FILE="${SPROUT_PUBLISHER_KEY_FILE}")
endif()
