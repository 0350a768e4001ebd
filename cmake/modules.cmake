# zerizizerid_module(<name> [DEPENDS <module>...] [LIBRARIES <target>...])
#
# Makes a module of every source below the calling folder. Its objects join the shared library, and
# also form the archive zerizizerid_<name>, through which tests reach what is not exported.
function(zerizizerid_module name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS;LIBRARIES")
    list(TRANSFORM arg_DEPENDS PREPEND zerizizerid_)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
    if(NOT sources)
        add_library(zerizizerid_${name} INTERFACE)
        target_link_libraries(zerizizerid_${name} INTERFACE zerizizerid_headers ${arg_DEPENDS})
        return()
    endif()

    add_library(${name}_objects OBJECT ${sources})
    target_compile_definitions(${name}_objects PRIVATE ZERIZIZERID_BUILDING)
    target_link_libraries(${name}_objects PRIVATE zerizizerid_headers ${arg_LIBRARIES})
    target_sources(zerizizerid PRIVATE $<TARGET_OBJECTS:${name}_objects>)

    add_library(zerizizerid_${name} STATIC $<TARGET_OBJECTS:${name}_objects>)
    set_target_properties(zerizizerid_${name} PROPERTIES LINK_INTERFACE_MULTIPLICITY 3)
    target_compile_definitions(zerizizerid_${name} INTERFACE ZERIZIZERID_STATIC)
    target_link_libraries(zerizizerid_${name} INTERFACE zerizizerid_headers ${arg_DEPENDS} PRIVATE ${arg_LIBRARIES})
endfunction()

# Lists <folder>/<name>.cpp and <folder>/<name>_*.cpp: a family's share of a folder that all families use.
function(zerizizerid_family_files result folder name)
    file(GLOB files CONFIGURE_DEPENDS ${folder}/*.cpp)
    list(FILTER files INCLUDE REGEX "/${name}(_[^/]*)?\\.cpp$")
    set(${result} ${files} PARENT_SCOPE)
endfunction()

add_library(zerizizerid_headers INTERFACE)
target_include_directories(zerizizerid_headers INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/platform)
target_link_libraries(zerizizerid_headers INTERFACE Boost::headers Threads::Threads)

# The folders of src/zerizizerid, from the bottom layer up. A family's name is its folder's last word.
set(ZERIZIZERID_FAMILIES
    buffering framework utils
    fft convolution
    filters resample
    loudness dynamics meters eq crossover
    declick declip denoise silence phase
    delay chorusflanger phaser reverb exciter stereo guitarsuite
    generators dither pitch stretch/zavor stretch/dezido ambisonics)
