# The desktop program from the outside: its command line, and a start and quit under SDL's offscreen video
# driver with the saves where the XDG base directory rules put them and nothing written anywhere else.
# Also installs the build into a scratch prefix, starts the installed program there and uninstalls it.
# cmake -DPROGRAM=<kestrelmoor> -DRUNNER=<kestrelmoor-scenario> -DWORK=<scratch folder> -DBUILD_DIR=<build folder>
#       -P program_test.cmake

set(failures 0)
macro(fail message)
  message(SEND_ERROR "${message}")
  math(EXPR failures "${failures} + 1")
endmacro()

# Runs the program with the scratch environment; sets status, out and err. It draws with SDL's software
# renderer: Mesa's GL leaks at exit, which LeakSanitizer would report.
# Arguments after ENV are further VAR=VALUE settings of the environment.
function(run)
  set(args ${ARGN})
  set(env)
  list(FIND args ENV at)
  if(at GREATER -1)
    list(SUBLIST args ${at} -1 env)
    list(POP_FRONT env)
    list(SUBLIST args 0 ${at} args)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
            SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 HOME=${WORK}/home
            XDG_DATA_HOME=${WORK}/data XDG_CACHE_HOME=${WORK}/cache XDG_CONFIG_HOME=${WORK}/config ${env}
            ${PROGRAM} ${args}
    RESULT_VARIABLE s OUTPUT_VARIABLE o ERROR_VARIABLE e TIMEOUT 60)
  set(status "${s}" PARENT_SCOPE)
  set(out "${o}" PARENT_SCOPE)
  set(err "${e}" PARENT_SCOPE)
endfunction()

function(entries_below dir result)
  file(GLOB_RECURSE found LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

function(fresh)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK}/home ${WORK}/data ${WORK}/cache ${WORK}/config)
endfunction()

# --version and --help
run(--version)
if(NOT status EQUAL 0 OR NOT out MATCHES "^kestrelmoor [0-9]+\\.[0-9]+\\.[0-9]+\n$")
  fail("--version: status ${status}, printed '${out}'")
endif()
run(--help)
if(NOT status EQUAL 0)
  fail("--help: status ${status}")
endif()
foreach(option --help --version --fullscreen --size --data-dir --network --ads --ad-delay --ad-fill
               --quit-after --record --verbose)
  if(NOT out MATCHES "  ${option}[ =]")
    fail("--help does not list ${option}")
  endif()
endforeach()

# A bad command line: one line on the error stream, exit status 2, no window.
set(bad_lines
  "--nope" "stray" "--size" "--size;10x10" "--size;axb" "--size=1200" "--network;maybe" "--ads;on"
  "--ad-fill;1.5" "--ad-fill;x" "--ad-delay;-1" "--quit-after;soon" "--fullscreen=yes" "--data-dir=" "--record="
  "--size;16384x16384" "--size;7680x7680")
foreach(line IN LISTS bad_lines)
  string(REPLACE ";" " " shown "${line}")
  run(${line})
  if(NOT status EQUAL 2)
    fail("'${shown}': status ${status}, expected 2")
  endif()
  if(NOT err MATCHES "^kestrelmoor: [^\n]+\n$" OR NOT out STREQUAL "")
    fail("'${shown}': expected one line on stderr, got '${err}' and '${out}' on stdout")
  endif()
endforeach()

# Content that is not there or holds no game: one line on the error stream, exit status 2, no window.
file(MAKE_DIRECTORY ${WORK}/empty-content)
foreach(folder ${WORK}/no-such-content ${WORK}/empty-content)
  run(--quit-after 300 ENV KM_CONTENT_DIR=${folder})
  if(NOT status EQUAL 2 OR NOT err MATCHES "^kestrelmoor: cannot load the content in ")
    fail("KM_CONTENT_DIR=${folder}: status ${status}, stderr '${err}'")
  endif()
endforeach()

# Start and quit: the close button after 300 ms, exit status 0, the saves only under XDG_DATA_HOME.
fresh()
run(--quit-after 300)
if(NOT status EQUAL 0)
  fail("start and quit: status ${status}; stderr: ${err}")
endif()
entries_below(${WORK}/home home_entries)
if(home_entries)
  fail("start and quit wrote into HOME: ${home_entries}")
endif()
entries_below(${WORK}/data data_entries)
foreach(entry IN LISTS data_entries)
  if(NOT entry MATCHES "^kestrelmoor(/|$)")
    fail("start and quit wrote outside XDG_DATA_HOME/kestrelmoor: ${entry}")
  endif()
endforeach()

# --record: the start and quit as a scenario that the runner replays.
fresh()
run(--quit-after 300 --data-dir ${WORK}/saves --record ${WORK}/session.scn)
execute_process(COMMAND ${RUNNER} ${WORK}/session.scn RESULT_VARIABLE replayed OUTPUT_VARIABLE replay_out
                ERROR_VARIABLE replay_err)
file(READ ${WORK}/session.scn recorded)
if(NOT status EQUAL 0 OR NOT replayed EQUAL 0 OR NOT recorded MATCHES "device ads fill 1 400\n.*\ndeactivate\n")
  fail("--record: status ${status}, replay ${replayed}: ${replay_out}${replay_err}; recorded: ${recorded}")
endif()
run(--record ${WORK}/no/such/folder/session.scn --quit-after 0)
if(NOT status EQUAL 1 OR NOT err MATCHES "cannot write the recording")
  fail("--record into a missing folder: status ${status}; stderr: ${err}")
endif()

# --data-dir: the saves go there and nowhere else.
fresh()
run(--quit-after 100 --data-dir ${WORK}/saves --network offline --ads off)
if(NOT status EQUAL 0)
  fail("--data-dir: status ${status}; stderr: ${err}")
endif()
entries_below(${WORK}/home home_entries)
entries_below(${WORK}/data data_entries)
if(home_entries OR data_entries)
  fail("--data-dir: wrote elsewhere: ${home_entries} ${data_entries}")
endif()

# cmake --install: binary, content, desktop entry and icon in the usual places; the installed program finds
# the installed content.
fresh()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/prefix
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  fail("cmake --install: status ${status}: ${err}")
endif()
foreach(file bin/kestrelmoor share/kestrelmoor/content/fonts.jsonc share/applications/kestrelmoor.desktop
             share/icons/hicolor/scalable/apps/kestrelmoor.svg)
  if(NOT EXISTS ${WORK}/prefix/${file})
    fail("cmake --install did not put ${file} in place")
  endif()
endforeach()
set(PROGRAM ${WORK}/prefix/bin/kestrelmoor)
run(--quit-after 0 --verbose)
if(NOT status EQUAL 0 OR NOT err MATCHES "content from ${WORK}/prefix/share/kestrelmoor/content")
  fail("the installed program: status ${status}, expected its installed content; stderr: ${err}")
endif()

# The uninstall script takes away every installed file and the game's data folder.
execute_process(COMMAND ${CMAKE_COMMAND} -P ${BUILD_DIR}/uninstall.cmake RESULT_VARIABLE status OUTPUT_QUIET
                ERROR_VARIABLE err)
file(GLOB_RECURSE left ${WORK}/prefix/*)
if(NOT status EQUAL 0 OR left OR EXISTS ${WORK}/prefix/share/kestrelmoor)
  fail("uninstall: status ${status}, left ${left}: ${err}")
endif()

file(REMOVE_RECURSE ${WORK})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) of the desktop program failed")
endif()
message(STATUS "desktop program: all checks passed")
