# The content libraries (synthesiser, charts, content build) and the build-time generation of
# the game's songs, charts, lists and sounds.
pkg_check_modules(AUBIO REQUIRED IMPORTED_TARGET aubio)
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/synth ${CMAKE_CURRENT_BINARY_DIR}/synth)
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/charts ${CMAKE_CURRENT_BINARY_DIR}/charts)
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/build ${CMAKE_CURRENT_BINARY_DIR}/build)
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/import ${CMAKE_CURRENT_BINARY_DIR}/import)

target_link_libraries(rhythmora-content PRIVATE content_build content_import)
set(RHYTHMORA_CONTENT_SERVER_DIR ${CMAKE_BINARY_DIR}/content-server CACHE INTERNAL "content server folder")
set(RHYTHMORA_CONTENT_CACHE_DIR ${CMAKE_BINARY_DIR}/content-cache CACHE INTERNAL "rendered music kept between builds")
target_compile_definitions(rhythmora-content PRIVATE
  RHYTHMORA_CONTENT_SOURCE="${CMAKE_CURRENT_LIST_DIR}/source"
  RHYTHMORA_DEFAULT_RESOURCES_OUT="${CMAKE_BINARY_DIR}/bin/Resources"
  RHYTHMORA_DEFAULT_SERVER_OUT="${RHYTHMORA_CONTENT_SERVER_DIR}"
  RHYTHMORA_DEFAULT_CONTENT_CACHE="${RHYTHMORA_CONTENT_CACHE_DIR}")

# The content is made at build time into bin/Resources (what the app ships) and the content
# server folder. It reruns only when the tool or the source changes; songs whose music cannot
# have changed come from the cache instead of being rendered again.
file(GLOB_RECURSE _content_inputs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/source/*)
set(_content_stamp ${RHYTHMORA_CONTENT_CACHE_DIR}/content.stamp)
add_custom_command(OUTPUT ${_content_stamp}
  COMMAND rhythmora-content build
    --source ${CMAKE_CURRENT_LIST_DIR}/source
    --resources-out ${CMAKE_BINARY_DIR}/bin/Resources
    --server-out ${RHYTHMORA_CONTENT_SERVER_DIR}
    --cache ${RHYTHMORA_CONTENT_CACHE_DIR}
    --salt-file $<TARGET_FILE:content_synth>
    --app-version ${PROJECT_VERSION}
    --stamp ${_content_stamp}
  DEPENDS rhythmora-content content_synth ${_content_inputs}
  COMMENT "Building the game's content: songs, charts, covers, previews, lists, sounds"
  VERBATIM)
add_custom_target(rhythmora_content ALL DEPENDS ${_content_stamp})

include(${CMAKE_CURRENT_LIST_DIR}/promo/Promo.cmake)
