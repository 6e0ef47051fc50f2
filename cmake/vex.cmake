# ---- The layer graph (cmake/layers.cmake) -------------------------------------------------------------------------
# vex_layer(<layer> [ON <layer>...]) — a layer and the layers it stands on directly.
function(vex_layer layer)
  cmake_parse_arguments(V "" "" "ON" ${ARGN})
  if(V_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vex_layer(${layer}): ON goes before the layers it stands on")
  endif()
  foreach(d ${V_ON})
    get_property(known GLOBAL PROPERTY VEX_LAYERS)
    if(NOT d IN_LIST known)
      message(FATAL_ERROR "vex_layer(${layer}): ${d} is no layer stated before it")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VEX_LAYERS ${layer})
  set_property(GLOBAL PROPERTY "VEX_LAYER_ON_${layer}" ${V_ON})
endfunction()

# vex_layer_files(<folder> ON <layer>...) — each file directly in <folder> that no layer names is a layer of its own.
function(vex_layer_files folder)
  cmake_parse_arguments(V "" "" "ON" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY VEX_LAYER_FILE_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY "VEX_LAYER_FILES_ON_${folder}" ${V_ON})
endfunction()

# vex_layer_free(<folder>...) — folders that may include and link anything.
function(vex_layer_free)
  set_property(GLOBAL APPEND PROPERTY VEX_LAYERS_FREE ${ARGN})
endfunction()

# vex_layer_internal(<header>...) — headers that only the files of their own layer include (scripts/check-layers).
function(vex_layer_internal)
  set_property(GLOBAL APPEND PROPERTY VEX_LAYER_INTERNAL ${ARGN})
endfunction()

# vex_layers_below(<out> <layer>...) — every layer the given layers stand on, directly or through others.
function(vex_layers_below out)
  set(seen "")
  set(todo "")
  foreach(layer ${ARGN})
    get_property(on GLOBAL PROPERTY "VEX_LAYER_ON_${layer}")
    list(APPEND todo ${on})
  endforeach()
  while(todo)
    list(POP_FRONT todo d)
    if(NOT d IN_LIST seen)
      list(APPEND seen ${d})
      get_property(more GLOBAL PROPERTY "VEX_LAYER_ON_${d}")
      list(APPEND todo ${more})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# A library of folder `dir` may link the libraries of the layers below its own: below the folder's layer, or, for a
# folder that holds layers of its own (shell/), below any of them. A library of a free folder may link anything.
function(vex_check_layer_deps name dir)
  get_property(free GLOBAL PROPERTY VEX_LAYERS_FREE)
  foreach(f ${free})
    if(dir STREQUAL f OR dir MATCHES "^${f}/")
      return()
    endif()
  endforeach()
  get_property(layers GLOBAL PROPERTY VEX_LAYERS)
  get_property(file_folders GLOBAL PROPERTY VEX_LAYER_FILE_FOLDERS)
  set(mine "")
  set(below "")
  if(dir IN_LIST layers)
    set(mine ${dir})
    vex_layers_below(below ${dir})
  else()
    foreach(layer ${layers})
      if(layer MATCHES "^${dir}/")
        list(APPEND mine ${layer})
      endif()
    endforeach()
    if(dir IN_LIST file_folders)
      get_property(files_on GLOBAL PROPERTY "VEX_LAYER_FILES_ON_${dir}")
      list(APPEND below ${files_on})
    endif()
    vex_layers_below(more ${mine} ${below})
    list(APPEND below ${more})
  endif()
  if(NOT mine)
    message(FATAL_ERROR "${name}: the folder ${dir} has no layer; give it one in cmake/layers.cmake")
  endif()
  foreach(dep ${ARGN})
    if(TARGET ${dep})
      get_target_property(dep_layer ${dep} VEX_LAYER)
      if(dep_layer AND NOT dep_layer IN_LIST below AND NOT dep_layer IN_LIST mine)
        message(FATAL_ERROR "${name} (${dir}) links ${dep} of the layer ${dep_layer}, which is not below it "
                            "in cmake/layers.cmake")
      endif()
    endif()
  endforeach()
endfunction()

# The precompiled header every library shares: built once, with the flags and Qt modules of a library.
if(VEX_PCH)
  add_library(vexpch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
  target_link_libraries(vexpch PRIVATE Qt6::Widgets Qt6::Sql)
  target_precompile_headers(vexpch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
endif()

# vex_library(name SOURCES... DEPS... [DIR folder]) — one static library per folder.
#
# A library sees the source tree only through its own folder and the folders of the libraries it depends on: its
# folder (DIR, by default the folder that holds all its sources) is linked under <build>/layers/<name>/, and that
# view, not the whole tree, is the include path it passes on to what links it. An #include "area/x.h" of a folder
# the library does not depend on fails to compile. The order of the layers inside one library, and between the
# folders, is checked by scripts/check-layers; the libraries it links must be of the layers below its own
# (cmake/layers.cmake).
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
  vex_check_layer_deps(${name} ${V_DIR} ${V_DEPS})
  add_library(${name} STATIC ${V_SOURCES})
  set_target_properties(${name} PROPERTIES VEX_LAYER ${V_DIR})
  target_include_directories(${name} PUBLIC ${view})
  # Windows laid out in .ui files derive from uic's class, so their headers include "ui_<file>.h": the generated
  # headers are visible to whoever uses the library.
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/include)
  target_link_libraries(${name} PUBLIC ${V_DEPS} PRIVATE Qt6::Widgets Qt6::Sql)
  if(VEX_PCH)
    target_precompile_headers(${name} REUSE_FROM vexpch)
  endif()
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
  if(VEX_PCH)
    target_precompile_headers(${name} REUSE_FROM vexpch)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(labels "")
  if(V_DB)
    set(labels "db")
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  # Each program keeps the record of the writes its windows made (tests/support/door_windows.h) for the coverage
  # check that runs after them all (tests/CMakeLists.txt).
  set_tests_properties(${name} PROPERTIES LABELS "${labels}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VEX_SOURCE_DIR=${CMAKE_SOURCE_DIR};VEX_WRITE_RECORD=${CMAKE_BINARY_DIR}/write_record")
  set_property(GLOBAL APPEND PROPERTY VEX_TESTS ${name})
endfunction()

# vex_test_entries(program entry test [entry test …]) — tests of a PostgreSQL test program that each take over a
# minute (a line that dies) run as ctest entries of their own, program_entry, side by side (label "db"); the program's
# own entry runs every other test of it.
function(vex_test_entries program)
  set(pairs ${ARGN})
  set(others "")
  while(pairs)
    list(POP_FRONT pairs entry test)
    list(APPEND others ${test})
    add_test(NAME ${program}_${entry} COMMAND ${program} --gtest_brief=1 --gtest_filter=${test})
    set_tests_properties(${program}_${entry} PROPERTIES LABELS db ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endwhile()
  list(JOIN others ":" others)
  set_property(TEST ${program} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-${others}")
endfunction()

# vex_test_chinese(program [APART] entry filter [entry filter …]) — tests of a program that run once more on a
# workstation of a Chinese desktop: ctest entries program_zh_CN_entry, each running the tests its gtest filter names,
# side by side, labelled as the program is (db: on SQLite and again in the PostgreSQL pass). tests/chinese_workstation
# runs them in the zh_CN.UTF-8 locale (made in <build>/locale, or in VEX_TEST_LOCALES, where the system lacks it), so
# Qt, the C library, libpq and the PostgreSQL client programs speak Chinese, and, in the PostgreSQL pass, against the
# server VEX_TEST_PG_CHINESE names when set (scripts/test starts one with TLS on whose messages are Chinese), else
# against VEX_TEST_PG's. They keep no record of writes: the program's own entry keeps it.
# APART: these entries never run while the program's own entry runs, since their tests look at every session of the
# shared server (a backup waits until a pg_dump of the server waits on a lock).
function(vex_test_chinese program)
  cmake_parse_arguments(V "APART" "" "" ${ARGN})
  get_test_property(${program} LABELS labels)
  if(NOT labels)
    set(labels "")
  endif()
  if(V_APART)
    set_property(TEST ${program} APPEND PROPERTY RESOURCE_LOCK ${program})
  endif()
  set(pairs ${V_UNPARSED_ARGUMENTS})
  while(pairs)
    list(POP_FRONT pairs entry filter)
    set(name ${program}_zh_CN_${entry})
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/chinese_workstation ${CMAKE_BINARY_DIR}/locale
      $<TARGET_FILE:${program}> --gtest_brief=1 --gtest_filter=${filter})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;VEX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    if(V_APART)
      set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK ${program})
    endif()
  endwhile()
endfunction()
