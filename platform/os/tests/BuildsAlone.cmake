# cmake -DSOURCE=<tree> -DBINARY=<folder> -DGENERATOR=<name> -DBUILD_TYPE=<type> -DSANITIZE=<ON|OFF> -P BuildsAlone.cmake
# Configures the tree with platform/os as its only folder, builds its tests and runs
# the process tests, which start the layer's own fixture program.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${output}")
  endif()
endfunction()

run(${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DZJ_SANITIZE=${SANITIZE} -DZJ_FOLDERS=platform/os)
run(${CMAKE_COMMAND} --build ${BINARY} -j2 --target platform_os_tests)
run(${CMAKE_COMMAND} -E env ZJ_TEST_BINARY_DIR=${BINARY} ${BINARY}/platform/os/platform_os_tests --gtest_filter=*Process*)
