# The runs of the instrumented program that make the profile of a
# TROVIX_PGO build (cmake/pgo.cmake).  Called as
#   cmake -DTROVIX=program -DPROFILE=dir -DSOURCE=tree -DPYTHON=python3 -DWORK=dir -P pgo-train.cmake
# The documents are the benchmark's kinds at 1 MiB (bench/gen_inputs.py;
# other seeds than the benchmark's own 10 and 100 MiB documents), the
# samples and the tests' documents in the forms real writers give tables,
# lists, notes, links and fields (tests/data/structure), each converted
# under every shipped personality.  Pictures and output stay in WORK.

foreach(var TROVIX PROFILE SOURCE PYTHON WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "pgo-train.cmake: -D${var}=... is missing")
  endif()
endforeach()

# Counts of an earlier program would add to the new one's.
file(REMOVE_RECURSE ${PROFILE} ${WORK})
file(MAKE_DIRECTORY ${WORK}/documents ${WORK}/run)

set(kinds text format pict cp932 unicode lo word)
set(only)
foreach(kind ${kinds})
  list(APPEND only --only ${kind}-1MB)
endforeach()
execute_process(COMMAND ${PYTHON} ${SOURCE}/bench/gen_inputs.py -q -o ${WORK}/documents ${only}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pgo-train.cmake: bench/gen_inputs.py failed (${status})")
endif()

file(GLOB documents ${WORK}/documents/*.rtf ${SOURCE}/samples/*.rtf
     ${SOURCE}/tests/data/structure/*.rtf)
file(GLOB personalities ${SOURCE}/share/*.conf)
foreach(conf ${personalities})
  get_filename_component(name ${conf} NAME_WE)
  foreach(doc ${documents})
    execute_process(COMMAND ${TROVIX} -P ${SOURCE}/share/ --${name} ${doc}
                    WORKING_DIRECTORY ${WORK}/run
                    OUTPUT_FILE ${WORK}/run/out ERROR_FILE ${WORK}/run/err
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      file(READ ${WORK}/run/err err)
      message(FATAL_ERROR "pgo-train.cmake: ${TROVIX} --${name} ${doc} failed (${status}): ${err}")
    endif()
  endforeach()
endforeach()
file(GLOB counts ${PROFILE}/*.gcda)
if(NOT counts)
  message(FATAL_ERROR "pgo-train.cmake: ${TROVIX} wrote no profile into ${PROFILE}")
endif()
# The documents are made again from their seeds next time.
file(REMOVE_RECURSE ${WORK})
