# An AddressSanitizer and UndefinedBehaviorSanitizer build of everything, in a
# build tree of its own (scripts/test --sanitize). Any report ends the program
# that made it, so a test that meets one fails.
option(FRAMELOOM_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(FRAMELOOM_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
