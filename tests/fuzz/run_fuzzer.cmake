# Runs one libFuzzer target on its seeds for a few seconds.
#   cmake -DFUZZER=<program> -DCORPUS=<folder> [-DSEEDS=<kept seeds>] -P run_fuzzer.cmake
# The time comes from the environment when the test runs: VESKA_FUZZ_SECONDS (default 5).
# The corpus folder is made afresh and filled by the target itself (VESKA_WRITE_SEEDS), then the
# fuzzer runs on it; any crash, leak or sanitizer report fails the test.
if(NOT FUZZER OR NOT CORPUS)
  message(FATAL_ERROR "run_fuzzer.cmake needs -DFUZZER=... and -DCORPUS=...")
endif()
set(SECONDS 5)
if(DEFINED ENV{VESKA_FUZZ_SECONDS} AND "$ENV{VESKA_FUZZ_SECONDS}" MATCHES "^[0-9]+$")
  set(SECONDS $ENV{VESKA_FUZZ_SECONDS})
endif()

file(REMOVE_RECURSE "${CORPUS}")
file(MAKE_DIRECTORY "${CORPUS}")

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "VESKA_WRITE_SEEDS=${CORPUS}" "${FUZZER}"
  RESULT_VARIABLE seed_result)
if(NOT seed_result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} could not write its seeds (${seed_result})")
endif()

# The repository keeps each target's seeds (SEEDS, tests/fuzz/corpus/<target>) for runs by hand;
# they must be what the target writes now.
if(SEEDS)
  file(GLOB written RELATIVE "${CORPUS}" "${CORPUS}/*")
  file(GLOB kept RELATIVE "${SEEDS}" "${SEEDS}/*")
  list(SORT written)
  list(SORT kept)
  set(stale FALSE)
  if(NOT "${written}" STREQUAL "${kept}")
    set(stale TRUE)
  endif()
  foreach(name IN LISTS written)
    if(NOT stale)
      file(SHA256 "${CORPUS}/${name}" a)
      file(SHA256 "${SEEDS}/${name}" b)
      if(NOT a STREQUAL b)
        set(stale TRUE)
      endif()
    endif()
  endforeach()
  if(stale)
    message(FATAL_ERROR "the seeds kept in ${SEEDS} are not what ${FUZZER} writes: renew them "
            "with VESKA_WRITE_SEEDS=${SEEDS} ${FUZZER} (after emptying the folder)")
  endif()
endif()

execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -timeout=10 "${CORPUS}"
  RESULT_VARIABLE fuzz_result)
if(NOT fuzz_result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${fuzz_result})")
endif()
