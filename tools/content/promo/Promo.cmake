# The promotion content, made at build time: the video into bin/Resources and the promotion
# server folder beside the content server folder. The video is re-rendered only when the code
# that makes it changes; the rest is redrawn in milliseconds.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_BINARY_DIR}/promo)
target_link_libraries(rhythmora-content PRIVATE content_promo)
set(RHYTHMORA_PROMOTION_SERVER_DIR ${CMAKE_BINARY_DIR}/promotion-server CACHE INTERNAL "promotion server folder")
set(RHYTHMORA_PROMO_CACHE_DIR ${CMAKE_BINARY_DIR}/promo-cache CACHE INTERNAL "rendered promotional video")
find_file(RH_DEJAVU_SANS DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH REQUIRED)
find_file(RH_DEJAVU_SANS_BOLD DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH REQUIRED)
set(_promo_stamp ${RHYTHMORA_PROMO_CACHE_DIR}/promo.stamp)
add_custom_command(OUTPUT ${_promo_stamp}
  COMMAND rhythmora-content promo
    --resources-out ${CMAKE_BINARY_DIR}/bin/Resources
    --server-out ${RHYTHMORA_PROMOTION_SERVER_DIR}
    --cache ${RHYTHMORA_PROMO_CACHE_DIR}
    --salt-file $<TARGET_FILE:content_promo>
    --salt-file $<TARGET_FILE:game_songmaking_synth>
    --salt-file $<TARGET_FILE:engine_video>
    --font ${RH_DEJAVU_SANS}
    --bold-font ${RH_DEJAVU_SANS_BOLD}
    --stamp ${_promo_stamp}
  DEPENDS rhythmora-content content_promo game_songmaking_synth engine_video ${RH_DEJAVU_SANS} ${RH_DEJAVU_SANS_BOLD}
  COMMENT "Building the promotion content: video, catalogue, icons, GIFs, banners"
  VERBATIM)
add_custom_target(rhythmora_promo ALL DEPENDS ${_promo_stamp})
