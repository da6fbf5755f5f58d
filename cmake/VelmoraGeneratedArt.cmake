# Art drawn at build time by one of our tools in tools/ and embedded in a
# static library as Qt resources under the resource root (":/<path>").
#
#   velmora_generated_art(<library> TOOL <executable> ROOT <output folder>
#                         COMMENT <text> FILES <paths below ROOT...>
#                         [WITH_FONTS] [ARGS <more tool arguments...>])
#
# The tool runs as `<tool> <ROOT> [<source>/assets/fonts] <ARGS...>` on the
# offscreen platform and must write every file listed. WITH_FONTS passes the
# packaged fonts folder and redraws when a font there changes. The library
# gets a one-function anchor unit beside the calling CMakeLists.
function(velmora_generated_art lib)
  cmake_parse_arguments(ART "WITH_FONTS" "TOOL;ROOT;COMMENT" "FILES;ARGS" ${ARGN})
  set(outputs "")
  foreach(f ${ART_FILES})
    list(APPEND outputs ${ART_ROOT}/${f})
  endforeach()
  set(font_args "")
  set(font_deps "")
  if(ART_WITH_FONTS)
    set(font_args ${CMAKE_SOURCE_DIR}/assets/fonts)
    file(GLOB font_deps CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/fonts/*.ttf
         ${CMAKE_SOURCE_DIR}/assets/fonts/*.otf)
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:${ART_TOOL}> ${ART_ROOT} ${font_args} ${ART_ARGS}
    DEPENDS ${ART_TOOL} ${font_deps}
    COMMENT "${ART_COMMENT}"
    VERBATIM)

  set(anchor ${CMAKE_CURRENT_BINARY_DIR}/${lib}_anchor.cpp)
  file(CONFIGURE OUTPUT ${anchor} CONTENT
       "// This library holds only resources; this unit gives it a body.\nvoid ${lib}_anchor() {}\n")
  add_library(${lib} STATIC ${anchor})
  target_link_libraries(${lib} PUBLIC Qt6::Core)
  foreach(f ${ART_FILES})
    set_source_files_properties(${ART_ROOT}/${f} PROPERTIES QT_RESOURCE_ALIAS ${f} GENERATED TRUE)
  endforeach()
  qt_add_resources(${lib} ${lib}_files PREFIX "/" BASE ${ART_ROOT} FILES ${outputs})
endfunction()
