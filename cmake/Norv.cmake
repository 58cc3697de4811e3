# Shared compile settings and helpers.

# The math reproduces bit-exact constants and algorithms: no contraction, no fast-math.
set(NORV_COMMON_FLAGS -ffp-contract=off -fno-fast-math -fno-strict-aliasing -Wall -Wextra
    -Wno-unused-parameter -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND NORV_COMMON_FLAGS -Wno-class-memaccess)
endif()
if(NORV_WERROR)
  list(APPEND NORV_COMMON_FLAGS -Werror)
endif()

set(NORV_SAN_FLAGS)
if(NORV_SANITIZE)
  set(NORV_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
endif()
if(NORV_TSAN)
  set(NORV_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(NORV_FUZZ)
  # Libraries get coverage instrumentation; only fuzz targets link the fuzzer main.
  list(APPEND NORV_SAN_FLAGS -fsanitize=fuzzer-no-link,address,undefined
       -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  list(REMOVE_DUPLICATES NORV_SAN_FLAGS)
endif()

# The programs and the game module they load from beside themselves.
set(NORV_PROGRAM_DIR ${PROJECT_BINARY_DIR}/sys)

add_library(norv_options INTERFACE)
target_compile_options(norv_options INTERFACE ${NORV_COMMON_FLAGS} ${NORV_SAN_FLAGS})
if(NORV_SANITIZE OR NORV_TSAN)
  # The tests run on these builds: zxAssert's checks stay in.
  target_compile_definitions(norv_options INTERFACE ZX_ASSERTIONS)
endif()
target_link_options(norv_options INTERFACE ${NORV_SAN_FLAGS})
target_include_directories(norv_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(norv_options INTERFACE NORV_SOURCE_ROOT="${PROJECT_SOURCE_DIR}/")

# norv_add_services(<target> LIBRARY|FRAMEWORK|RENDERER|COLLISION|DMAP|SOUND|GUI): the part of a test
# program's, fuzz target's or benchmark's composition root that installs the services of
# the libraries it links (tests/support/ProgramServices.h).
function(norv_add_services target level)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/ProgramServices.cpp)
  target_compile_definitions(${target} PRIVATE NORV_SERVICES_${level}=1)
endfunction()

# norv_glob_sources(<var> <dir> [EXCLUDE <subdir>...]): every .cpp/.c below <dir>,
# leaving out the named subdirectories (they belong to other libraries).
function(norv_glob_sources out dir)
  cmake_parse_arguments(G "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  foreach(ex ${G_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${dir}/${ex}/")
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()
