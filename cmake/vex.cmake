# vex_library(name SOURCES... DEPS... [DIR folder]) — one static library per folder.
#
# A library sees the source tree only through its own folder and the folders of the libraries it depends on: its
# folder (DIR, by default the folder that holds all its sources) is linked under <build>/layers/<name>/, and that
# view, not the whole tree, is the include path it passes on to what links it. An #include "area/x.h" of a folder
# the library does not depend on fails to compile. The order of the layers inside one library, and between the
# folders, is checked by scripts/check-layers.
function(vex_library name)
  cmake_parse_arguments(V "" "DIR" "SOURCES;DEPS" ${ARGN})
  if(NOT V_DIR)
    set(common "")
    foreach(src ${V_SOURCES})
      get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
      get_filename_component(dir ${rel} DIRECTORY)
      if(NOT DEFINED first_done)
        set(common ${dir})
        set(first_done TRUE)
      else()
        while(NOT common STREQUAL "" AND NOT dir STREQUAL common AND NOT dir MATCHES "^${common}/")
          get_filename_component(common ${common} DIRECTORY)
        endwhile()
      endif()
    endforeach()
    set(V_DIR ${common})
  endif()
  if(V_DIR STREQUAL "")
    message(FATAL_ERROR "${name}: its sources share no folder; name it with DIR")
  endif()
  set(view ${CMAKE_BINARY_DIR}/layers/${name})
  get_filename_component(parent ${view}/${V_DIR} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${view}/${V_DIR})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${V_DIR} ${view}/${V_DIR} SYMBOLIC)
  endif()
  add_library(${name} STATIC ${V_SOURCES})
  target_include_directories(${name} PUBLIC ${view})
  # Windows laid out in .ui files derive from uic's class, so their headers include "ui_<file>.h": the generated
  # headers are visible to whoever uses the library.
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/include)
  target_link_libraries(${name} PUBLIC ${V_DEPS} PRIVATE Qt6::Widgets Qt6::Sql)
  target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
endfunction()

# vex_test(name SOURCES... DEPS... [DB]) — one GoogleTest program per folder of tests/.
# DB marks a program whose cases also run on PostgreSQL (label "db").
function(vex_test name)
  cmake_parse_arguments(V "DB" "" "SOURCES;DEPS" ${ARGN})
  set(sources "")
  foreach(src ${V_SOURCES})
    if(IS_ABSOLUTE ${src})
      list(APPEND sources ${src})
    else()
      list(APPEND sources ${CMAKE_CURRENT_LIST_DIR}/${src})
    endif()
  endforeach()
  foreach(src ${sources})
    if(NOT EXISTS ${src})
      # A test program is never left out quietly: a missing file stops the configuration.
      message(FATAL_ERROR "${name}: missing source ${src}")
    endif()
  endforeach()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE vextestsupport ${V_DEPS} GTest::gtest GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM vextestsupport)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(labels "")
  if(V_DB)
    set(labels "db")
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES LABELS "${labels}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VEX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
