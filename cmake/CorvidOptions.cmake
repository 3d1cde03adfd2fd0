# Warning and code-generation settings shared by our own targets.

function(corvid_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # Tables built at compile time (the HQ scaler rules) need
  # the evaluation budget GCC gives by default; clang's is smaller.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -fconstexpr-steps=33554432)
  endif()
  if(CORVID_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# For code whose results must be bit-exact on every build (software filters,
# the sound resampler): no contraction into fused multiply-adds, no fast math.
function(corvid_exact_float target)
  target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
endfunction()

# The same, for single source files inside a larger target.
function(corvid_exact_float_sources)
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-ffp-contract=off;-fno-fast-math")
endfunction()

if(CORVID_ENABLE_SANITIZERS)
  # Off: the null checks, which make every test of a function's address
  # non-constant while the opcode tables rely on those being constant
  # (AddressSanitizer still traps null use), and the returns-nonnull check,
  # which does the same and has nothing to check: no function of ours is
  # declared to return non-null. The check of null passed where a library
  # function forbids it (memcpy and the like) stays on, except in the two
  # sources that build the opcode tables (corvid_constant_table_sources).
  set(CORVID_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize=null,returns-nonnull-attribute)
  add_compile_options(${CORVID_SANITIZE_FLAGS} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(${CORVID_SANITIZE_FLAGS})
endif()

# ThreadSanitizer cannot share a process with AddressSanitizer.
if(CORVID_ENABLE_TSAN)
  if(CORVID_ENABLE_SANITIZERS OR CORVID_ENABLE_FUZZERS)
    message(FATAL_ERROR "CORVID_ENABLE_TSAN excludes CORVID_ENABLE_SANITIZERS and CORVID_ENABLE_FUZZERS")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Instrumented, the program is a quarter of a gigabyte, and every frontend
# test linking its own copy fills gigabytes of disk: under a sanitizer it is
# one shared library the tests load.
if(CORVID_ENABLE_SANITIZERS OR CORVID_ENABLE_TSAN)
  set(CORVID_APP_LIBRARY_TYPE SHARED)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
else()
  set(CORVID_APP_LIBRARY_TYPE STATIC)
endif()

# Sources whose constant tables test function addresses against null at
# compile time, which the null-argument check makes non-constant (see above).
function(corvid_constant_table_sources)
  if(CORVID_ENABLE_SANITIZERS)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=nonnull-attribute)
  endif()
endfunction()

# Coverage instrumentation for libFuzzer across everything a fuzz target
# links; the targets themselves add -fsanitize=fuzzer.
if(CORVID_ENABLE_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "CORVID_ENABLE_FUZZERS needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(CORVID_SANITIZERS)
endif()
