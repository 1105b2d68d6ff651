# A build compiles each target's sources in batches (unity builds): most of
# the time a file takes goes into reading the same standard, GoogleTest, Qt
# and engine headers, which a batch reads once. Files whose file-local names
# clash with a neighbour's are compiled apart (quom_compile_apart).
option(QUOM_UNITY "Compile each target's sources in batches" ON)
if(QUOM_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
  # gcc takes a batch's sources for headers and warns of every test fixture
  # in a file's anonymous namespace, which is where a source keeps them.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

# quom_compile_apart(FILE ...): sources of this directory's targets that are
# compiled on their own, outside any batch.
function(quom_compile_apart)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# mold links the many test programs and plug-ins of a build several times
# faster than the default linker; without it the default one serves. Not
# under ThreadSanitizer: there libsigkit's load-time choice of its loops
# (an indirect function) crashes a program that mold linked before it starts.
option(QUOM_MOLD "Link with mold where it is installed" ON)
if(QUOM_MOLD AND NOT "thread" IN_LIST QUOM_SANITIZE)
  find_program(QUOM_MOLD_PROGRAM mold)
  if(QUOM_MOLD_PROGRAM)
    add_link_options(-fuse-ld=mold)
  endif()
endif()
