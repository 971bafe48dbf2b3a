# Helpers that keep each folder's CMakeLists short: a folder is one library of all its
# sources, and a program folder adds a thin executable from its main.cpp.

# sn_library(<target> [SUBDIRS ...] [DEPS ...]): every .cpp/.c of the current folder but
# main.cpp, and of each of its SUBDIRS (folders by concern).
function(sn_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;SUBDIRS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(sub ${ARG_SUBDIRS})
    file(GLOB sub_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.c)
    list(APPEND srcs ${sub_srcs})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} Threads::Threads)
endfunction()

# sn_program(<library> <program name>): the executable from main.cpp, named as installed.
function(sn_program lib name)
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(${name} PRIVATE ${lib})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# sn_tool(<name> <source> [DEPS ...]): a small operator or set-up command.
function(sn_tool name src)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# sn_test_suite(<folder> [SUBDIRS ...] [DEPS ...]): one GoogleTest executable of
# tests/<folder>/*.cpp and of each of its SUBDIRS; the folder itself is on the include path,
# so a test in a subfolder includes the suite's fixtures by their bare names.
function(sn_test_suite folder)
  cmake_parse_arguments(ARG "" "" "DEPS;SUBDIRS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  foreach(sub ${ARG_SUBDIRS})
    file(GLOB sub_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${sub}/*.cpp)
    list(APPEND srcs ${sub_srcs})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} sn_testsupport GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    SN_BINARY_DIR="${PROJECT_BINARY_DIR}" SN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Parameterised tests keep the names their suites give them (or their index): the printed
  # parameter values would make lines of hundreds of characters in the test output.
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300)
endfunction()
