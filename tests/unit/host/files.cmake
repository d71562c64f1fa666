# The DOS file API over POSIX (sharing modes and locks between real processes) and
# program execution.
ompair_test(dos_files_test dos_files_test.cpp LIBS host)
ompair_test(posix_program_runner_test posix_program_runner_test.cpp LIBS host)
