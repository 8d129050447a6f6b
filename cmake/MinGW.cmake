# Cross-compiles for Windows. XV_ARCH is i686 or x86_64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${XV_ARCH})
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES XV_ARCH)

set(CMAKE_C_COMPILER ${XV_ARCH}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${XV_ARCH}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${XV_ARCH}-w64-mingw32-windres)

# No run-time DLL of the compiler is needed beside what we build.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT -static)
endforeach()
