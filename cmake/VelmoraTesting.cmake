# velmora_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <sec>])
# Builds one Qt Test executable into build/bin and registers it with CTest.
# Tests that render or play sound carry the label "display"/"audio"; the test
# script starts PulseAudio and a D-Bus session before CTest runs, and each
# display test its own Xvfb.
function(velmora_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test Qt6::Core ${T_LIBS})
  # A test with windows gets an X server of its own (tools/own_display.sh):
  # windows of tests running side by side on one server take each other's
  # input focus.
  if("display" IN_LIST T_LABELS)
    add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/tools/own_display.sh $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "VELMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};VELMORA_BUILD_DIR=${CMAKE_BINARY_DIR}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    # A rendering test keeps several software-rasteriser threads busy: count
    # it as three processors so a parallel run does not starve the windows.
    if("display" IN_LIST T_LABELS)
      set_tests_properties(${name} PROPERTIES PROCESSORS 3)
    endif()
  endif()
endfunction()

# One test executable per tests/<dir>/test_*.cpp, each linked with LIBS.
function(velmora_add_tests_in_dir)
  cmake_parse_arguments(T "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(src ${test_sources})
    get_filename_component(stem ${src} NAME_WE)
    velmora_add_test(${stem} SOURCES ${src} LIBS ${T_LIBS} LABELS ${T_LABELS})
  endforeach()
endfunction()
