include(GoogleTest)

# How long ctest lets a test run (its TIMEOUT, in seconds), by kind of test:
# a test of its own processes, one that uses the record server of the run
# (runs of many processes on one server: 200 killed lock holders, 20 000
# contended updates), and a script that runs a whole installation. They are
# generous: a loaded 2-core machine stays well below them. Each test is told
# a third of its limit (BRQ_TEST_HANG_BOUND, in seconds) as the bound on each
# of its waits for a hang (tests/support/hangbound.h), so that a hang fails
# the test with its own message before ctest ends it, which prints nothing
# of why; the rest leaves room for what came before the wait and for ending
# what the test started (a hung program waited for once more before it is
# killed).
set(BRQ_TEST_SECONDS 600)
set(BRQ_TEST_SECONDS_RECORD_SERVER 900)
set(BRQ_TEST_SECONDS_SCRIPT 900)

# brq_test_limits(OUT SECONDS): the ctest properties of a test given SECONDS.
# The bound goes in ENVIRONMENT_MODIFICATION, ENVIRONMENT being taken (a list
# of two does not survive gtest_discover_tests' PROPERTIES).
function(brq_test_limits out seconds)
  math(EXPR _bound "${seconds} / 3")
  set(${out} TIMEOUT ${seconds} ENVIRONMENT_MODIFICATION BRQ_TEST_HANG_BOUND=set:${_bound} PARENT_SCOPE)
endfunction()

# brq_test_limit(TEST SECONDS): the same for a test of add_test.
function(brq_test_limit test seconds)
  brq_test_limits(_props ${seconds})
  set_tests_properties(${test} PROPERTIES ${_props})
endfunction()

# brq_add_gtest(NAME SOURCES... [LIBS ...] [QT])
# One GoogleTest executable; every test case becomes its own ctest entry.
# QT: the executable gets a main() that owns a QApplication (offscreen).
function(brq_add_gtest name)
  # RECORD_SERVER: the tests use the private record server of the run
  # (tests/support/recordserver.h).
  cmake_parse_arguments(ARG "QT;RECORD_SERVER" "" "SOURCES;LIBS" ${ARGN})
  set(_server_props)
  set(_seconds ${BRQ_TEST_SECONDS})
  if(ARG_RECORD_SERVER)
    set(_server_props FIXTURES_REQUIRED record_server)
    set(_seconds ${BRQ_TEST_SECONDS_RECORD_SERVER})
  endif()
  brq_test_limits(_limits ${_seconds})
  add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE brq_qt_test_main Qt6::Test ${ARG_LIBS})
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main ${ARG_LIBS})
  endif()
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  # Where the tests find the build (programs, tools) and the sources (scripts).
  target_compile_definitions(${name} PRIVATE BRQ_BUILD_DIR_PATH="${PROJECT_BINARY_DIR}" BRQ_SOURCE_DIR_PATH="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ${_limits} ${_server_props})
endfunction()

# Adds every source file of a folder (or of the patterns given after it), so
# that several people can add modules to one layer without touching its build
# file. moc's own record of what it read does not see a header added later: a
# Q_OBJECT class in a new file would then link without its meta-object code
# until the build folder is wiped. So the list also gets a generated listing
# of the files found, rewritten only when that set changes, which moc reads
# and so runs again.
function(brq_glob_sources out dir)
  set(_patterns ${ARGN})
  if(NOT _patterns)
    set(_patterns ${dir}/*.cpp ${dir}/*.h)
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${_patterns})
  file(RELATIVE_PATH _name ${PROJECT_SOURCE_DIR} ${dir})
  string(MAKE_C_IDENTIFIER "${_name}" _name)
  set(_listing ${CMAKE_CURRENT_BINARY_DIR}/${_name}_sources.cpp)
  list(JOIN _srcs "\n// " _lines)
  file(CONFIGURE OUTPUT ${_listing} CONTENT "// The sources this library was configured with.\n// ${_lines}\n")
  set(${out} ${_srcs} ${_listing} PARENT_SCOPE)
endfunction()

# Adds every child folder that has a build file of its own.
function(brq_add_child_dirs)
  file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_c ${_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_c} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_c}/CMakeLists.txt)
      add_subdirectory(${_c})
    endif()
  endforeach()
endfunction()

# brq_layer_view(OUT LAYER...)
# The include root of one layer: a folder of links to the source folders of
# the layers it may use (itself and those below it). A target of that layer
# includes "sub/x.h" through it; an include of a layer above it finds no file
# and the build fails. Layers: platform, engine, sub, template; and admin,
# the admin tool's library, which sees platform and engine.
function(brq_layer_view out name)
  set(view ${PROJECT_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${view})
  foreach(layer ${ARGN})
    if(NOT EXISTS ${view}/${layer})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${layer} ${view}/${layer} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${view} PARENT_SCOPE)
endfunction()
