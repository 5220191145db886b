// The sanitizer settings every fuzz binary starts with, also when UBSAN_OPTIONS is not set: an
// undefined-behaviour report ends the run like a crash (the fuzzer and the corpus test only see
// what ends the process), with the stack that led to it. UBSAN_OPTIONS still overrides them.
extern "C" const char *__ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}
