// Sanitizer settings built into the test program, so that they hold however
// it is started (ctest, by hand, under a debugger); variables in the
// environment still override them. Without a sanitizer nothing calls these.
//
// intercept_tls_get_addr=0: Mesa's driver keeps dynamic TLS blocks whose
// bookkeeping LeakSanitizer's exit scan misreads on this glibc, which crashes
// the scan ("Tracer caught signal 11") after all tests passed. Static TLS and
// every heap block are still scanned.

extern "C" {

__attribute__((used, visibility("default"))) const char* __asan_default_options() {
  return "detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0";
}

__attribute__((used, visibility("default"))) const char* __lsan_default_options() {
  return "suppressions=" IM_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0";
}

__attribute__((used, visibility("default"))) const char* __ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1";
}

// ThreadSanitizer: every report fails the run (exit code 66), and only the
// GL driver's own code is suppressed (tests/tsan.supp), never the engine's.
__attribute__((used, visibility("default"))) const char* __tsan_default_options() {
  return "suppressions=" IM_SOURCE_DIR
         "/tests/tsan.supp:halt_on_error=1:exitcode=66:second_deadlock_stack=1:"
         "print_suppressions=0";
}

}  // extern "C"
