# The content tool's libraries (content build, the source import; the synthesiser, analysis,
# charts and the song import are the game's Songmaking module) and the build-time generation of
# the game's songs, charts, lists and sounds.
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
# server folder. Every composed song (and the menu music) is rendered into the cache by a step of
# its own, so the build system runs them side by side with everything else within its job limit,
# and a step whose song is already in the cache is over in a moment: only changed songs render.
# The last step then makes both folders from the cache. Steps rerun only when the tool, the
# synthesiser or a file of the source changes.
file(GLOB_RECURSE _content_inputs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/source/*)
set(_songs_json ${CMAKE_CURRENT_LIST_DIR}/source/songs.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_songs_json})
file(READ ${_songs_json} _songs_text)
string(JSON _song_count ERROR_VARIABLE _songs_error LENGTH "${_songs_text}")
set(_render_items mainBGM)
if(NOT _songs_error AND _song_count GREATER 0)
  math(EXPR _last "${_song_count} - 1")
  foreach(i RANGE ${_last})
    string(JSON _id ERROR_VARIABLE _e GET "${_songs_text}" ${i} id)
    string(JSON _imported ERROR_VARIABLE _not_imported GET "${_songs_text}" ${i} import)
    if(NOT _e AND _not_imported)
      list(APPEND _render_items ${_id})
    endif()
  endforeach()
endif()
set(_song_stamps)
foreach(item ${_render_items})
  set(_stamp ${RHYTHMORA_CONTENT_CACHE_DIR}/render-${item}.stamp)
  add_custom_command(OUTPUT ${_stamp}
    COMMAND rhythmora-content render --song ${item}
      --source ${CMAKE_CURRENT_LIST_DIR}/source
      --cache ${RHYTHMORA_CONTENT_CACHE_DIR}
      --salt-file $<TARGET_FILE:game_songmaking_synth>
      --stamp ${_stamp}
    DEPENDS rhythmora-content game_songmaking_synth ${_content_inputs}
    COMMENT "Rendering song ${item}"
    VERBATIM)
  list(APPEND _song_stamps ${_stamp})
endforeach()
set(_content_stamp ${RHYTHMORA_CONTENT_CACHE_DIR}/content.stamp)
add_custom_command(OUTPUT ${_content_stamp}
  COMMAND rhythmora-content build
    --source ${CMAKE_CURRENT_LIST_DIR}/source
    --resources-out ${CMAKE_BINARY_DIR}/bin/Resources
    --server-out ${RHYTHMORA_CONTENT_SERVER_DIR}
    --cache ${RHYTHMORA_CONTENT_CACHE_DIR}
    --salt-file $<TARGET_FILE:game_songmaking_synth>
    --app-version ${PROJECT_VERSION}
    --jobs 2
    --stamp ${_content_stamp}
  DEPENDS rhythmora-content game_songmaking_synth ${_content_inputs} ${_song_stamps}
  COMMENT "Building the game's content: songs, charts, covers, previews, lists, sounds"
  VERBATIM)
add_custom_target(rhythmora_content ALL DEPENDS ${_content_stamp})

include(${CMAKE_CURRENT_LIST_DIR}/promo/Promo.cmake)
