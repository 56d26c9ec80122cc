# Hardened as Debian builds its packages: the C library's checked variants of
# the buffer functions, at the level that also checks sizes known only at run
# time (GCC 12 and glibc 2.34 on; with optimisation, which they need;
# AddressSanitizer checks those calls itself), and every symbol bound at
# start in a relocation table made read-only then.
if(NOT FRAMELOOM_SANITIZE)
    add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=3>)
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)
