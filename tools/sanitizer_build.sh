# The sanitizer build, configured one way for the tests and the fuzzing:
# clang 19 with AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-asan, so that the code is compiled and checked by a second compiler
# beside the default g++ build. Sourced by test.sh, fuzz.sh and tidy.sh.
configure_sanitizer_build() {
  # The compiler is named on the command line, not through CXX, so that a
  # build-asan folder made earlier with g++ is made anew with clang.
  cmake -S . -B build-asan -DCMAKE_CXX_COMPILER=clang++-19 -DPEMBERLOX_SANITIZE=ON \
    -DPEMBERLOX_TESTS=ON -DPEMBERLOX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
}

# The ThreadSanitizer build of the unit tests, in build-tsan (a build of its
# own: ThreadSanitizer cannot be combined with AddressSanitizer).
configure_thread_sanitizer_build() {
  cmake -S . -B build-tsan -DCMAKE_CXX_COMPILER=clang++-19 -DPEMBERLOX_TSAN=ON \
    -DPEMBERLOX_TESTS=ON -DPEMBERLOX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
}
