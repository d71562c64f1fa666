# The program's own options (--help, --version) and a bare command line, on the real binary.
ompair_program_test(usage_e2e usage_test.cpp)
target_compile_definitions(usage_e2e PRIVATE OMPAIR_PROJECT_VERSION="${PROJECT_VERSION}")
