# The GUI toolkit, compiled once into a static library that the runtime links.
# Every translation unit that includes a toolkit header sees the same settings through
# the interface of this target.

find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
pkg_check_modules(RUX_GTK REQUIRED IMPORTED_TARGET gtk+-x11-3.0 webkit2gtk-4.0)
pkg_check_modules(RUX_X11 REQUIRED IMPORTED_TARGET x11 xext xrandr xinerama xcursor fontconfig)
# FreeType is linked into the runtime: the font threads call it at once at every start, and
# opening it (with the libraries it needs) held the loader's lock that the main thread's first
# thread-local objects wait for. Its PNG, compression and Brotli calls go through the lazily
# bound stubs (platform/plat_lazylib.cpp), so those libraries load only for fonts that need them.
pkg_check_modules(RUX_FREETYPE REQUIRED freetype2)
find_library(RUX_FREETYPE_ARCHIVE NAMES libfreetype.a REQUIRED)

# The toolkit opens GTK and WebKit itself, when a web view is first made: their headers are
# needed, their libraries are not linked, or every program (each test process too) would load
# some hundred libraries at start-up and export all its symbols (GModule's link flags).
add_library(rux_gtk_headers INTERFACE IMPORTED)
foreach(_property INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_OPTIONS)
  get_target_property(_value PkgConfig::RUX_GTK ${_property})
  if(_value)
    set_target_properties(rux_gtk_headers PROPERTIES ${_property} "${_value}")
  endif()
endforeach()

add_library(rux_toolkit STATIC)
set_target_properties(rux_toolkit PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  C_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

target_link_libraries(rux_toolkit
  PRIVATE
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_opengl
  PUBLIC
    rux_gtk_headers
    ${RUX_FREETYPE_ARCHIVE}
    PkgConfig::RUX_X11
    ZLIB::ZLIB PNG::PNG JPEG::JPEG GIF::GIF
    OpenGL::GL OpenGL::EGL
    ${CMAKE_DL_LIBS} pthread rt)

target_compile_definitions(rux_toolkit
  PUBLIC
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_DONT_DECLARE_PROJECTINFO=1
    $<IF:$<CONFIG:Debug>,DEBUG=1;_DEBUG=1,NDEBUG=1>
  INTERFACE
    $<TARGET_PROPERTY:rux_toolkit,COMPILE_DEFINITIONS>)

target_include_directories(rux_toolkit SYSTEM PUBLIC ${RUX_FREETYPE_INCLUDE_DIRS})
target_include_directories(rux_toolkit
  INTERFACE
    $<TARGET_PROPERTY:rux_toolkit,INCLUDE_DIRECTORIES>)

# The toolkit's own sources are not ours to warn about.
target_compile_options(rux_toolkit PRIVATE -w)

# Every program's calls of FT_New_Face, the toolkit's among them, open the font file through a
# stream of our own (platform/fonts/plat_font_stream.cpp), or answer a thread that only lists faces
# from their descriptions (platform/fonts/plat_font_describe.cpp, which FT_Done_Face passes through).
target_sources(rux_toolkit PRIVATE ${PROJECT_SOURCE_DIR}/platform/fonts/plat_font_stream.cpp
  ${PROJECT_SOURCE_DIR}/platform/fonts/plat_font_describe.cpp)
target_link_options(rux_toolkit INTERFACE -Wl,--wrap=FT_New_Face -Wl,--wrap=FT_Done_Face)
# FreeType's own names stay inside whatever links it.
target_link_options(rux_toolkit INTERFACE -Wl,--exclude-libs,libfreetype.a)
# Sections per function and datum, for the runtime library's link without unreached code.
target_compile_options(rux_toolkit PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-ffunction-sections;-fdata-sections>")
