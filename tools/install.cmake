# What `cmake --install` makes at install time, for the prefix it installs to (--prefix, or the
# one configured), under DESTDIR where that is set: the manual pages, which name the sample's
# folder under that prefix, and the sample collection, made afresh from sample/games.txt, so
# that what was changed in the build's sample folder while trying it is never installed.
# CMakeLists.txt sets cheatfolio_source_dir, cheatfolio_binary_dir, cheatfolio_make_collection,
# cheatfolio_datadir, cheatfolio_mandir and cheatfolio_man_pages before it runs this.

function(cheatfolio_under_prefix dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
cheatfolio_under_prefix("${cheatfolio_datadir}" datadir)
cheatfolio_under_prefix("${cheatfolio_mandir}" mandir)
set(sample_dir "${datadir}/cheatfolio/sample")

# A folder of this install's own in the build folder: another install (as another user, say)
# may have left one behind.
string(RANDOM LENGTH 12 tag)
set(staging "${cheatfolio_binary_dir}/install-${tag}")
file(MAKE_DIRECTORY "${staging}/man" "${staging}/sample")

# The pages were filled in at build time but for the sample's folder.
set(CHEATFOLIO_SAMPLE_DIR "${sample_dir}")
set(pages "")
foreach(page IN LISTS cheatfolio_man_pages)
  configure_file("${cheatfolio_binary_dir}/man/${page}" "${staging}/man/${page}" @ONLY)
  list(APPEND pages "${staging}/man/${page}")
endforeach()
file(INSTALL DESTINATION "${mandir}/man1" TYPE FILE FILES ${pages})

execute_process(COMMAND "${cheatfolio_make_collection}" "${cheatfolio_source_dir}/sample/games.txt"
                        "${staging}/sample/Game.dat"
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  file(REMOVE_RECURSE "${staging}")
  message(FATAL_ERROR "The sample collection could not be made from sample/games.txt.")
endif()
file(INSTALL DESTINATION "${sample_dir}" TYPE FILE
     FILES "${staging}/sample/Game.dat" "${cheatfolio_source_dir}/sample/CONFIG.GAM"
           "${cheatfolio_source_dir}/sample/games.txt")
file(REMOVE_RECURSE "${staging}")
