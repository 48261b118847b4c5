# Helpers that keep each subsystem's build description to one line.
# Sources are globbed per folder, so adding a file needs no CMake edit.

set(ORMIK_SRC ${PROJECT_SOURCE_DIR}/src)
set(ORMIK_TESTS ${PROJECT_SOURCE_DIR}/tests)

# ormik_library(name DIRS d... [EXCLUDE file...] [DEPS lib...])
# One static library from every .cpp directly inside the given src/ folders.
# A library without sources yet becomes an interface library.
function(ormik_library name)
  cmake_parse_arguments(A "" "" "DIRS;EXCLUDE;DEPS" ${ARGN})
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${ORMIK_SRC}/${d}/*.cpp ${ORMIK_SRC}/${d}/*.c)
    list(APPEND srcs ${found})
  endforeach()
  foreach(x ${A_EXCLUDE})
    list(REMOVE_ITEM srcs ${ORMIK_SRC}/${x})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${ORMIK_SRC})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ORMIK_SRC})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# ormik_test(name DIRS d... LIBS lib... [LABELS label...] [RECURSE])
# One GoogleTest executable from every .cpp in the given tests/ folders
# (and below them with RECURSE).
# Label "gui" marks tests that need a display (run under Xvfb).
# With ORMIK_TEST_ONLY set, only the executables it names are defined.
function(ormik_test name)
  if(ORMIK_TEST_ONLY AND NOT name IN_LIST ORMIK_TEST_ONLY)
    return()
  endif()
  cmake_parse_arguments(A "RECURSE" "" "DIRS;LIBS;LABELS" ${ARGN})
  set(srcs)
  foreach(d ${A_DIRS})
    if(A_RECURSE)
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ORMIK_TESTS}/${d}/*.cpp)
    else()
      file(GLOB found CONFIGURE_DEPENDS ${ORMIK_TESTS}/${d}/*.cpp)
    endif()
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${ORMIK_TESTS} ${ORMIK_SRC})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  if(NOT TARGET ormik_test_data)
    add_library(ormik_test_data STATIC ${ORMIK_TESTS}/helpers/test_data.cpp)
    target_include_directories(ormik_test_data PRIVATE ${ORMIK_TESTS})
    target_compile_definitions(ormik_test_data PRIVATE ORMIK_TEST_DATA_DIR="${ORMIK_TESTS}/data")
  endif()
  target_link_libraries(${name} PRIVATE ormik_test_data)
  # Test code itself is built unoptimised: it compiles in about half the time,
  # and what it checks runs in the optimised libraries.
  target_compile_options(${name} PRIVATE -O0)
  if(NOT A_LABELS)
    set(A_LABELS headless)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${A_LABELS}")
endfunction()
