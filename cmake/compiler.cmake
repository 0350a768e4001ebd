set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_COMPILE_WARNING_AS_ERROR ${ZERIZIZERID_WARNINGS_AS_ERRORS})
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# Paths are made relative, so that every checkout on the machine shares one cache.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND CMAKE_HOST_UNIX AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE_PROGRAM})
endif()

# NaN tests and the rounding of each float operation are part of the library's behaviour.
if(MSVC)
    add_compile_options(/W4 /permissive- /utf-8 /fp:precise)
else()
    add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -ffp-contract=off -fno-math-errno)
endif()

# g++ 12's SLP vectoriser drops neighbouring (double)(float)x roundings: see tests/platform/rounding_test.cpp.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fno-tree-slp-vectorize)
    # A unique symbol (a static in an inline function of the C++ headers) would keep the library loaded
    # after a host's last dlclose(), and so keep every page it took.
    if(NOT MINGW)
        add_compile_options(-fno-gnu-unique)
    endif()
endif()

if(MINGW)
    # MinGW cannot align the stack beyond 16 bytes, yet spills AVX registers with aligned moves.
    add_compile_options(-Wa,-muse-unaligned-vector-move)
    add_link_options(-static)
elseif(NOT MSVC AND NOT ZERIZIZERID_SANITIZERS)
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,--no-undefined")
endif()

if(ZERIZIZERID_SANITIZERS)
    add_compile_options(-fsanitize=${ZERIZIZERID_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${ZERIZIZERID_SANITIZERS})
endif()
