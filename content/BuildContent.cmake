# Builds the sample content into the program folder; run by content/CMakeLists.txt as
#   cmake -DSOURCE=<content> -DWORK=<folder> -DPROGRAM=<program folder>
#         -DGENERATOR=<make_sample_content> -DZJPACK=<zjpack> -DSTAMP=<file> -P BuildContent.cmake
# Every output folder is emptied first, so an asset or package removed from content/
# leaves nothing behind in the next build.
foreach(variable SOURCE WORK PROGRAM GENERATOR ZJPACK STAMP)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "BuildContent.cmake needs -D${variable}=...")
  endif()
endforeach()

set(staging ${WORK}/staging)
set(packed ${WORK}/packed)
set(pack_home ${WORK}/pack-home)

# The tools run in the staging tree, where zjpack finds the settings it starts with.
function(run_step what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${staging} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Sample content: ${what} failed (${result})")
  endif()
endfunction()

# The authored tree, without the files that build or check it.
file(REMOVE_RECURSE ${staging} ${packed} ${pack_home})
file(MAKE_DIRECTORY ${staging} ${packed} ${pack_home})
file(GLOB authored RELATIVE ${SOURCE} ${SOURCE}/*)
list(REMOVE_ITEM authored CMakeLists.txt BuildContent.cmake generated.json tests golden)
foreach(entry IN LISTS authored)
  file(COPY ${SOURCE}/${entry} DESTINATION ${staging})
endforeach()

run_step("generating the pictures, sounds and fonts"
  ${GENERATOR} ${SOURCE}/generated.json ${staging})

# zjpack reads the shared data folder and writes its log to the user data folder: both
# point into the build tree, so that a user's own settings never change what is packed.
unset(ENV{ZJ_SHARED_DATA_HOME})
set(ENV{XDG_DATA_HOME} ${pack_home})
run_step("packing the packages" ${ZJPACK} packages ${staging} ${packed})
file(MAKE_DIRECTORY ${PROGRAM})
run_step("packing game.pack" ${ZJPACK} gamepack ${packed} ${PROGRAM}/game.pack)

# The loose part of the program folder: what the shared data folder may shadow. The
# packages live only in game.pack, since a loose copy would register each one twice.
file(REMOVE_RECURSE ${PROGRAM}/project ${PROGRAM}/properties ${PROGRAM}/levels
  ${PROGRAM}/assets ${PROGRAM}/packages)
file(COPY ${staging}/game.xml ${staging}/project ${staging}/properties ${staging}/levels
  ${staging}/fonts-dejavu-core.copyright DESTINATION ${PROGRAM})
file(TOUCH ${STAMP})
