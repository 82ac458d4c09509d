# Warnings for our own code only; third-party headers come in as system includes.
function(lumaro_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# The environment of every test: Tesseract would start a thread per core in each of the
# parallel tests, and the leak suppressions cover system libraries only.
set(LUMARO_TEST_ENVIRONMENT
    "OMP_THREAD_LIMIT=1"
    "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
