# Included by the top-level CMakeLists.txt when MARLOCK_FUZZ is on, before
# any target is made: the whole build is instrumented for libFuzzer's
# coverage feedback and for AddressSanitizer and UndefinedBehaviorSanitizer,
# so that the conversion core the fuzzer drives is checked as it runs.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "MARLOCK_FUZZ needs clang (e.g. -DCMAKE_CXX_COMPILER=clang++)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                    -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
