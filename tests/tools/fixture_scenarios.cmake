# Runs the fixture scenarios through the kestrelmoor-scenario program and checks what it prints and how it
# exits. cmake -DRUNNER=... -DSOURCE=<source tree> -DWORK=<scratch folder> -P fixture_scenarios.cmake
set(scenarios ${SOURCE}/tests/scenarios/fixture)
set(content ${SOURCE}/tests/fixtures/scenario)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${content}/store DESTINATION ${WORK})

# run(<expected exit status> <args>...): sets `out` and `err`.
function(run status)
  execute_process(COMMAND ${RUNNER} --fixture --content ${content} ${ARGN} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT result EQUAL status)
    message(FATAL_ERROR "exit status ${result}, not ${status}, for ${ARGN}\nstdout:\n${stdout}\nstderr:\n${stderr}")
  endif()
  set(out "${stdout}" PARENT_SCOPE)
  set(err "${stderr}" PARENT_SCOPE)
endfunction()

function(expect_line text pattern)
  if(NOT text MATCHES "(^|\n)${pattern}\n")
    message(FATAL_ERROR "no line matching '${pattern}' in:\n${text}")
  endif()
endfunction()

# The store is kept in the scratch folder (a copy of the prepared one), so it outlives the runs.
run(0 --store ${WORK}/store --shot final.png ${scenarios}/pass.scn)
expect_line("${out}" "PASS [^\n]*/pass\\.scn")
expect_line("${out}" "1 passed, 0 failed")
# The scenario's own shot and the final one, both relative to the current folder.
foreach(png fixture-ready.png final.png)
  file(READ ${WORK}/${png} signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${WORK}/${png} is not a PNG file")
  endif()
endforeach()

run(1 --store ${WORK}/store ${scenarios}/pass.scn ${scenarios}/fail.scn)
expect_line("${out}" "PASS [^\n]*/pass\\.scn")
expect_line("${out}" "FAIL [^\n]*/fail\\.scn:4: expected main\\.label = end, got \"ready\"")
expect_line("${out}" "1 passed, 1 failed")

# A syntax error anywhere stops everything before it runs.
run(2 ${scenarios}/pass.scn ${scenarios}/syntax_error.scn)
expect_line("${err}" "[^\n]*/syntax_error\\.scn:3: syntax error: unknown command wiat")
if(out MATCHES "PASS|FAIL")
  message(FATAL_ERROR "a scenario ran despite the syntax error:\n${out}")
endif()

# A usage error says so.
run(2 --shot)
expect_line("${err}" "kestrelmoor-scenario: --shot needs a value")

# A file that cannot be read is a usage error too.
run(2 ${WORK}/no-such.scn)
expect_line("${err}" "kestrelmoor-scenario: cannot read [^\n]*/no-such\\.scn")
