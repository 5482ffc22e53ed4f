# Profile-guided optimisation (TROVIX_PGO, GCC).  The reader's and the
# walker's loops branch on the kind of every token; which way is usual is
# something the compiler cannot see in the code, and a profile of real runs
# shows it: on the benchmark's documents the optimised program is 2 to 25 %
# faster, with the same output.
#
# A TROVIX_PGO build configures this source tree a second time, under
# pgo/build, as an instrumented program (TROVIX_PGO_GENERATE), runs it over
# generated documents of every kind the benchmark knows and the tests'
# real-writer documents under every shipped personality
# (cmake/pgo-train.cmake), and compiles its own targets with
# the profile.  A change of the sources rebuilds the instrumented program,
# and a new program is run again before anything uses the profile.  The
# profile's files are named by the objects' paths below each build tree
# (-fprofile-prefix-path), which are the same in both.

# Both builds optimise the library at -O3 (libtrovix/CMakeLists.txt), and
# the program and the shared library link with it: with a profile, the
# inlining and unrolling it adds pay (3 to 10 % on the benchmark's inputs
# over -O2 with the same profile); without one they did not.
if(TROVIX_PGO_GENERATE OR (TROVIX_PGO AND CMAKE_BUILD_TYPE MATCHES "Rel"))
  set(trovix_library_optimisation -O3)
endif()

if(TROVIX_PGO_GENERATE)
  add_compile_options(-fprofile-generate=${TROVIX_PGO_GENERATE}
                      -fprofile-prefix-path=${CMAKE_BINARY_DIR})
  add_link_options(-fprofile-generate=${TROVIX_PGO_GENERATE})
  return()
endif()
if(NOT TROVIX_PGO)
  return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 11)
  message(WARNING "TROVIX_PGO needs GCC 11 or later; building without a profile")
  return()
endif()
if(TROVIX_SANITIZE OR TROVIX_TSAN OR TROVIX_FUZZ OR NOT CMAKE_BUILD_TYPE MATCHES "Rel")
  message(FATAL_ERROR "TROVIX_PGO is for an optimised build (CMAKE_BUILD_TYPE Release or "
                      "RelWithDebInfo), without the sanitizers or fuzzing")
endif()
if(CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "TROVIX_PGO runs the program it builds, which a cross build cannot")
endif()
if(NOT Python3_Interpreter_FOUND)
  message(FATAL_ERROR "TROVIX_PGO needs Python 3 to write the documents the profile is made of")
endif()

set(trovix_pgo_dir ${CMAKE_BINARY_DIR}/pgo)
set(trovix_pgo_profile ${trovix_pgo_dir}/profile)
set(trovix_pgo_program ${trovix_pgo_dir}/build/src/trovix)

include(ExternalProject)
ExternalProject_Add(trovix_pgo_instrumented
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${trovix_pgo_dir}/build
  PREFIX ${trovix_pgo_dir}/ep
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
    -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}
    -DTROVIX_TESTS=OFF -DTROVIX_PYTHON=OFF -DTROVIX_PGO=OFF
    -DTROVIX_PGO_GENERATE=${trovix_pgo_profile}
    -DTROVIX_SMALL_CHUNKS=${TROVIX_SMALL_CHUNKS}
    -DTROVIX_STATIC_RUNTIME=${TROVIX_STATIC_RUNTIME}
    -DTROVIX_DEFAULT_SEARCH_PATH=${TROVIX_DEFAULT_SEARCH_PATH}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${trovix_pgo_program})

set(trovix_pgo_stamp ${trovix_pgo_dir}/profile.stamp)
add_custom_command(OUTPUT ${trovix_pgo_stamp}
  COMMAND ${CMAKE_COMMAND} -DTROVIX=${trovix_pgo_program} -DPROFILE=${trovix_pgo_profile}
          -DSOURCE=${PROJECT_SOURCE_DIR} -DPYTHON=${Python3_EXECUTABLE}
          -DWORK=${trovix_pgo_dir}/train -P ${PROJECT_SOURCE_DIR}/cmake/pgo-train.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${trovix_pgo_stamp}
  DEPENDS ${trovix_pgo_program} ${PROJECT_SOURCE_DIR}/cmake/pgo-train.cmake
          ${PROJECT_SOURCE_DIR}/bench/gen_inputs.py
  COMMENT "Profiling the instrumented trovix on generated documents"
  VERBATIM)
add_custom_target(trovix_pgo_profile DEPENDS ${trovix_pgo_stamp})
add_dependencies(trovix_pgo_profile trovix_pgo_instrumented)

# Every target compiles with the profile; those the instrumented program
# does not hold (the tests, the Python module's own code) find none, which
# is no error.  Functions the runs never reached are optimised as without a
# profile, not for size.
set(trovix_pgo_use -fprofile-use=${trovix_pgo_profile} -fprofile-partial-training)
add_compile_options(${trovix_pgo_use} -fprofile-prefix-path=${CMAKE_BINARY_DIR}
                    -Wno-missing-profile)
add_link_options(${trovix_pgo_use})

# Called once the targets exist: they compile after the profile is made,
# and each of their sources must find its part of it (a missing one means
# the two builds name their objects differently: no profile at all).
function(trovix_pgo_after_profile)
  foreach(target ${ARGN})
    add_dependencies(${target} trovix_pgo_profile)
    target_compile_options(${target} PRIVATE -Werror=missing-profile)
  endforeach()
endfunction()
