# Targets of the runtime: one object library fed by every subsystem folder, the exported
# shared library libRuxAPI.so made from it, a static twin used by white-box tests, and the
# program ruxrt.

add_library(ruxapi_objects OBJECT)
target_include_directories(ruxapi_objects
  PUBLIC
    ${PROJECT_SOURCE_DIR}/include
    ${PROJECT_SOURCE_DIR})
target_compile_options(ruxapi_objects PRIVATE ${RUX_WARNINGS})
# Each function and datum in a section of its own, so that the runtime library is linked without
# what nothing reaches (see rux_finish_runtime). Debug builds keep their objects as they are.
target_compile_options(ruxapi_objects PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-ffunction-sections;-fdata-sections>")
set_target_properties(ruxapi_objects PROPERTIES
  C_VISIBILITY_PRESET hidden
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
find_package(EXPAT REQUIRED)
target_link_libraries(ruxapi_objects PUBLIC rux_toolkit EXPAT::EXPAT)

# Adds every C and C++ source of the calling folder (not its sub-folders) to the runtime.
# EXCLUDE_REGEX leaves out the sources that another target builds.
function(rux_add_folder_sources)
  cmake_parse_arguments(ARG "" "EXCLUDE_REGEX" "" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER _src EXCLUDE REGEX "/ruxrt_main\\.cpp$")
  if(ARG_EXCLUDE_REGEX)
    list(FILTER _src EXCLUDE REGEX "${ARG_EXCLUDE_REGEX}")
  endif()
  target_sources(ruxapi_objects PRIVATE ${_src})
endfunction()

# A program that loads plug-ins: its run path ($ORIGIN, then $ORIGIN/support) is kept as
# DT_RPATH so that plug-ins without a run path of their own find the support libraries too.
function(rux_program_runpath target)
  target_link_options(${target} PRIVATE -Wl,--disable-new-dtags)
  set_target_properties(${target} PROPERTIES
    BUILD_RPATH "$ORIGIN;$ORIGIN/support"
    INSTALL_RPATH "$ORIGIN;$ORIGIN/support")
endfunction()

function(rux_finish_runtime)
  add_library(RuxAPI SHARED)
  target_link_libraries(RuxAPI PRIVATE ruxapi_objects rux_toolkit)
  target_include_directories(RuxAPI PUBLIC ${PROJECT_SOURCE_DIR}/include)
  target_link_options(RuxAPI PRIVATE -Wl,--no-undefined -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/ruxapi.map)
  # Only the libraries it calls into are recorded (sanitizer builds drop the compiler's default
  # of this): the window system's, GL's, the image decoders' and the compression libraries' are
  # opened on first call (platform/plat_lazylib.cpp).
  target_link_options(RuxAPI PRIVATE -Wl,--as-needed)
  # The runtime's own calls to the functions it exports bind inside the library when it is
  # linked, not through the loader at their first call: some 800 fewer lazily bound entries,
  # whose look-ups read the export tables' pages during start-up. The exports stay what they
  # are for plug-ins; nothing outside may replace a runtime function anyway.
  target_link_options(RuxAPI PRIVATE -Wl,-Bsymbolic-functions)
  # What neither an export nor a static initialiser reaches is left out (the toolkit's unused
  # classes above all): a fifth of the code and 66 KB of the tables relocated at every start.
  target_link_options(RuxAPI PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Wl,--gc-sections>)
  # Every program loads this library first thing: its relative relocations (some 27,000, the
  # toolkit's tables among them) are kept in the packed form, a few kilobytes the loader reads
  # instead of some 650. lld learnt the form after the version here; the system linker has it.
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=bfd;-Wl,-z,pack-relative-relocs" RUX_BFD_PACKS_RELOCS)
  # Debug builds keep the faster link.
  if(RUX_BFD_PACKS_RELOCS)
    target_link_options(RuxAPI PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-fuse-ld=bfd>"
      "$<$<NOT:$<CONFIG:Debug>>:-Wl,-z,pack-relative-relocs>")
    # The functions start-up runs lie together, in the order they first run, ahead of the rest
    # of the code (scripts/gen-startup-order writes the list): start-up then runs code from
    # about 400 pages instead of about 590. Each function has a section of its own only outside
    # Debug builds, which this leaves alone.
    target_link_options(RuxAPI PRIVATE
      "$<$<NOT:$<CONFIG:Debug>>:-Wl,-T,${PROJECT_SOURCE_DIR}/cmake/ruxapi_startup_order.ld>")
  endif()
  # The C++ standard library is linked into the library, its names hidden like every C++ name
  # of ours: a program linked to the runtime then does not load libstdc++ at start, nor look up
  # some 1,700 symbols in it. The unwinder stays the system's shared one (libgcc_s): the C
  # library's thread exit and cancellation unwind with it through our frames, whose personality
  # routine must work on that unwinder's frames, which a second, private copy of the unwinder
  # cannot (it aborts the process). Plug-ins written in C++ load the system's libstdc++ as
  # before and meet the runtime through its C interface only. Sanitizer and Debug builds keep
  # the shared library, which the sanitizers expect. The vtables name the handler of a pure
  # virtual call only weakly, which would not bring it from the static library: it is asked
  # for by name.
  if(NOT RUX_SANITIZE)
    target_link_options(RuxAPI PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-static-libstdc++>"
      "$<$<NOT:$<CONFIG:Debug>>:-Wl,--exclude-libs,libstdc++.a>"
      "$<$<NOT:$<CONFIG:Debug>>:-Wl,--undefined=__cxa_pure_virtual>")
  endif()
  set_target_properties(RuxAPI PROPERTIES LINK_DEPENDS
    "${PROJECT_SOURCE_DIR}/cmake/ruxapi.map;${PROJECT_SOURCE_DIR}/cmake/ruxapi_startup_order.ld")

  add_library(rux_static STATIC)
  target_link_libraries(rux_static PUBLIC ruxapi_objects rux_toolkit)

  add_executable(ruxrt ${PROJECT_SOURCE_DIR}/app/ruxrt_main.cpp)
  target_link_libraries(ruxrt PRIVATE RuxAPI)
  target_compile_options(ruxrt PRIVATE ${RUX_WARNINGS})
  target_include_directories(ruxrt PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(ruxrt PRIVATE RUXRT_VERSION_TEXT="${PROJECT_VERSION}")
  # The program has a folder of its own, with its support folders (the MIDI drivers, the
  # libraries in "support") beside it; test programs in bin/ never see those plug-ins. The run
  # path is written as the older DT_RPATH, which also serves the dependencies of plug-ins that
  # carry no run path of their own (DT_RUNPATH would serve the program's own only).
  rux_program_runpath(ruxrt)
  set_target_properties(ruxrt PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RUX_PROGRAM_DIR})
  # The interface file (menus, commands, toolbars) goes into the program's "interfaces" folder.
  set(_interface ${RUX_PROGRAM_DIR}/interfaces/ruxinterface.json)
  add_custom_command(OUTPUT ${_interface}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/interfaces/ruxinterface.json ${_interface}
    DEPENDS ${PROJECT_SOURCE_DIR}/interfaces/ruxinterface.json
    VERBATIM)
  # The interface element names (undo step names among them) go beside it.
  set(_elements ${RUX_PROGRAM_DIR}/interfaces/ruxelements.json)
  add_custom_command(OUTPUT ${_elements}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/interfaces/ruxelements.json ${_elements}
    DEPENDS ${PROJECT_SOURCE_DIR}/interfaces/ruxelements.json
    VERBATIM)
  # The clue texts too.
  set(_clues ${RUX_PROGRAM_DIR}/interfaces/ruxclues.json)
  add_custom_command(OUTPUT ${_clues}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/interfaces/ruxclues.json ${_clues}
    DEPENDS ${PROJECT_SOURCE_DIR}/interfaces/ruxclues.json
    VERBATIM)
  # The toolbar icons the interface file names, found on the search path beside it.
  file(GLOB _icon_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/interfaces/*.png)
  set(_icons)
  foreach(_source ${_icon_sources})
    get_filename_component(_name ${_source} NAME)
    set(_icon ${RUX_PROGRAM_DIR}/interfaces/${_name})
    add_custom_command(OUTPUT ${_icon}
      COMMAND ${CMAKE_COMMAND} -E copy ${_source} ${_icon}
      DEPENDS ${_source}
      VERBATIM)
    list(APPEND _icons ${_icon})
  endforeach()
  add_custom_target(rux_interfaces DEPENDS ${_interface} ${_elements} ${_clues} ${_icons})
  add_dependencies(ruxrt rux_interfaces)
  # The documentation folder (pages, their style sheets, help and tutorial patchers) and the
  # patchers the program opens itself (the matrix probe window) go beside the program, where
  # the search path finds them.
  file(GLOB_RECURSE _doc_sources CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/docs/*
    ${PROJECT_SOURCE_DIR}/patchers/*)
  set(_docs)
  foreach(_source ${_doc_sources})
    set(_doc ${RUX_PROGRAM_DIR}/${_source})
    add_custom_command(OUTPUT ${_doc}
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${_source} ${_doc}
      DEPENDS ${PROJECT_SOURCE_DIR}/${_source}
      VERBATIM)
    list(APPEND _docs ${_doc})
  endforeach()
  add_custom_target(rux_docs DEPENDS ${_docs})
  add_dependencies(ruxrt rux_docs)
  # The web helper goes beside the program.
  if(TARGET ruxweb)
    add_dependencies(ruxrt ruxweb)
  endif()
endfunction()
