find_package(Threads REQUIRED)
add_library(zerizizerid_highway INTERFACE)

if(CMAKE_CROSSCOMPILING)
    # The header-only dependencies are the build machine's. They are reached through links, because
    # /usr/include itself would bring in the wrong C library.
    set(borrowed ${PROJECT_BINARY_DIR}/borrowed)
    file(MAKE_DIRECTORY ${borrowed})
    foreach(folder boost hwy eigen3/Eigen)
        cmake_path(GET folder FILENAME name)
        file(CREATE_LINK /usr/include/${folder} ${borrowed}/${name} SYMBOLIC)
    endforeach()
    foreach(target Boost::headers Eigen3::Eigen)
        add_library(${target} INTERFACE IMPORTED)
        target_include_directories(${target} INTERFACE ${borrowed})
    endforeach()
    target_include_directories(zerizizerid_highway SYSTEM INTERFACE ${borrowed})
else()
    find_package(Boost 1.74 REQUIRED)
    find_package(Eigen3 3.4 REQUIRED NO_MODULE)
    find_package(hwy 1.0 QUIET)
endif()

if(hwy_FOUND)
    target_link_libraries(zerizizerid_highway INTERFACE hwy::hwy)
else()
    # Run-time dispatch needs libhwy. Without it the kernels are compiled for AVX2 alone.
    message(STATUS "libhwy not found: compiling the vector kernels for AVX2 only")
    target_compile_definitions(zerizizerid_highway INTERFACE HWY_COMPILE_ONLY_STATIC)
    target_compile_options(zerizizerid_highway INTERFACE
        "$<IF:$<CXX_COMPILER_ID:MSVC>,/arch:AVX2,-march=haswell;-maes>")
endif()
