# Helpers every module uses to add its tests, fuzzers, machines and drivers.

# The options of a test program's own sources. In the release build the
# tests' own code is optimised lightly: what they test (the libraries, the
# machines, the drivers) is built as it ships, and GoogleTest's expanded test
# bodies take the longest to optimise fully while gaining nothing from it.
function(quom_test_compile_options name)
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
  # Optimised, g++ 12 reports overlaps and overflows inside libstdc++'s own
  # string and vector code that the tests' literals inline (false positives
  # of that compiler); the tests build in the release build too.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE
      $<$<CONFIG:Release>:-Wno-restrict -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread>)
  endif()
endfunction()

# quom_add_test(NAME SOURCES ... [LIBS ...] [LABELS ...] [ENV ...] [SECONDS n])
# Label "threading" marks tests that also run under ThreadSanitizer, "gui"
# the widget tests that also run under valgrind's memcheck, "jack" the tests
# that talk to a JACK server: each program gets a server of its own.
# SECONDS: about how long a test that waits on servers runs, so that ctest
# starts it first and the short ones fill the other cores beside it.
function(quom_add_test name)
  if(NOT QUOM_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "SECONDS" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  quom_test_compile_options(${name})
  set(command $<TARGET_FILE:${name}>)
  if("gui" IN_LIST T_LABELS)
    # Widget tests start through a launcher that can put them under valgrind.
    list(PREPEND command ${CMAKE_SOURCE_DIR}/scripts/test-launcher)
  endif()
  if("jack" IN_LIST T_LABELS)
    list(PREPEND command ${CMAKE_SOURCE_DIR}/scripts/with-own-jack-server)
  endif()
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
  if(T_SECONDS)
    set_tests_properties(${name} PROPERTIES COST ${T_SECONDS})
  endif()
endfunction()

# quom_add_fuzzer(NAME SOURCES ... [LIBS ...] [CORPUS dir] [WEIGHT n])
# WEIGHT: the test script runs the fuzzer n times as long as the others
# (default 1), for readers that still find new paths late in a run.
function(quom_add_fuzzer name)
  if(NOT QUOM_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;WEIGHT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(NOT F_CORPUS)
    set(F_CORPUS "-")
  endif()
  if(NOT F_WEIGHT)
    set(F_WEIGHT 1)
  endif()
  # The test script runs every fuzzer listed in fuzzers.txt on its corpus.
  set_property(GLOBAL APPEND PROPERTY QUOM_FUZZERS "${name} ${F_CORPUS} ${F_WEIGHT}")
endfunction()

# quom_add_machine(NAME KIND Generator|Effect SOURCES ... [LIBS ...] [OUTPUT_DIR dir])
# A machine library is named after the machine and lands in Gear/<KIND>s/,
# built and installed; one with an OUTPUT_DIR of its own is not installed.
function(quom_add_machine target)
  cmake_parse_arguments(M "" "KIND;OUTPUT_NAME;OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${M_SOURCES})
  target_link_libraries(${target} PRIVATE quom_sdk ${M_LIBS})
  if(NOT M_OUTPUT_DIR)
    set(M_OUTPUT_DIR ${QUOM_BIN_DIR}/Gear/${M_KIND}s)
    install(TARGETS ${target} LIBRARY DESTINATION ${QUOM_INSTALL_DIR}/Gear/${M_KIND}s)
  endif()
  if(NOT M_OUTPUT_NAME)
    set(M_OUTPUT_NAME ${target})
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${M_OUTPUT_NAME}"
    LIBRARY_OUTPUT_DIRECTORY ${M_OUTPUT_DIR}
    BUILD_RPATH "$ORIGIN/../.." INSTALL_RPATH "$ORIGIN/../..")
endfunction()

# quom_add_driver(NAME SOURCES ... [LIBS ...]): a library in WaveOutput/.
function(quom_add_driver target)
  cmake_parse_arguments(D "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${D_SOURCES})
  target_link_libraries(${target} PRIVATE quom_driver_sdk ${D_LIBS})
  if(NOT D_OUTPUT_NAME)
    set(D_OUTPUT_NAME ${target})
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${D_OUTPUT_NAME}"
    LIBRARY_OUTPUT_DIRECTORY ${QUOM_BIN_DIR}/WaveOutput
    BUILD_RPATH "$ORIGIN/.." INSTALL_RPATH "$ORIGIN/..")
  install(TARGETS ${target} LIBRARY DESTINATION ${QUOM_INSTALL_DIR}/WaveOutput)
endfunction()

# quom_install_program(TARGET): the program into the program folder, and a
# relative link to it in <prefix>/bin. The program finds everything else
# from its own folder, which /proc/self/exe gives through the link.
function(quom_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${QUOM_INSTALL_DIR})
  file(RELATIVE_PATH to_program /${CMAKE_INSTALL_BINDIR} /${QUOM_INSTALL_DIR}/${target})
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${target}\")
    message(STATUS \"Installing: \${link} -> ${to_program}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK \"${to_program}\" \"\${link}\" SYMBOLIC)")
endfunction()

# quom_add_benchmark(NAME SOURCES ... [LIBS ...])
function(quom_add_benchmark name)
  if(NOT QUOM_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks)
endfunction()
