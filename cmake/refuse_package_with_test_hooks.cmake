# CPack's last step before it makes the package of a build with the test
# hooks: there is none. A program given to users never stops itself because
# of its environment.
message(FATAL_ERROR "this build has LIBRIX_TEST_HOOKS on: configure with -DLIBRIX_TEST_HOOKS=OFF "
                    "(the default of a Release build) to make a package")
