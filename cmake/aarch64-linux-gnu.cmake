# Cross-compiling for 64-bit ARM Linux with Debian's cross compiler, for the
# determinism digest (-DORMIK_DIGEST_ONLY=ON). ORMIK_TARGET_ROOT names a
# folder holding the target's libpng and zlib (Debian's arm64 -dev packages
# unpacked); the program links statically and runs under qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(ORMIK_TARGET_ROOT "" CACHE PATH "Unpacked target libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORMIK_TARGET_ROOT)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu ${ORMIK_TARGET_ROOT})
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# The note that GCC 10 changed how some pairs are passed concerns mixing
# objects from older compilers; everything here is built by one compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
