# The browser build (emcmake, see scripts/build web): the libraries come from the prefix that
# scripts/setup-web builds from Debian's source packages (OB_WEB_PREFIX), under the same target
# names as the desktop's, so the modules link the same way. No threads: the platform pieces that
# have a thread of their own on the desktop do their work on the frame loop instead
# (OB_NO_THREADS, see service_thread.h and settings_log_worker.h).
if(NOT OB_WEB_PREFIX)
  message(FATAL_ERROR "the browser build needs OB_WEB_PREFIX (scripts/build web sets it)")
endif()
set(OB_NO_THREADS ON)
add_compile_definitions(OB_NO_THREADS=1)
# The few C++20 pieces emscripten's libc++ lacks, given once to every file (src/platform/web/compat).
add_compile_options(-include ${CMAKE_SOURCE_DIR}/src/platform/web/compat/compat.h
                    -isystem ${CMAKE_SOURCE_DIR}/src/platform/web/compat)

function(ob_web_library target)
  cmake_parse_arguments(L "" "" "LIBS;INCLUDES;LINK" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs "")
  foreach(l ${L_LIBS})
    list(APPEND libs ${OB_WEB_PREFIX}/lib/lib${l}.a)
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs};${L_LINK}"
                        INTERFACE_INCLUDE_DIRECTORIES "${L_INCLUDES}")
endfunction()
ob_web_library(PkgConfig::BULLET LIBS BulletDynamics BulletCollision LinearMath INCLUDES ${OB_WEB_PREFIX}/include/bullet)
ob_web_library(PkgConfig::SDL2 LIBS SDL2 INCLUDES ${OB_WEB_PREFIX}/include/SDL2)
ob_web_library(SQLite::SQLite3 LIBS sqlite3 INCLUDES ${OB_WEB_PREFIX}/include)
ob_web_library(OpenGL::GL INCLUDES ${OB_WEB_PREFIX}/include)
ob_web_library(Threads::Threads)
ob_web_library(nlohmann_json::nlohmann_json INCLUDES ${OB_WEB_PREFIX}/include)
set(RECAST_LIB ${OB_WEB_PREFIX}/lib/libRecast.a)
set(DETOUR_LIB ${OB_WEB_PREFIX}/lib/libDetour.a)
set(DETOUR_CROWD_LIB ${OB_WEB_PREFIX}/lib/libDetourCrowd.a)
set(RECAST_INCLUDE ${OB_WEB_PREFIX}/include/recastnavigation)
set(STB_INCLUDE ${OB_WEB_PREFIX}/include/stb)

# The page: the game, its data packed beside it (the town's navigation mesh among it), and our own
# outbreak.html.
function(ob_web_page target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/content/*.json ${CMAKE_SOURCE_DIR}/src/content/voices/*)
  set(flags -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -sFULL_ES3=1 -sALLOW_MEMORY_GROWTH=1
            -sINITIAL_MEMORY=67108864 -sENVIRONMENT=web -lidbfs.js
            "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','UTF8ToString','ccall']" -sEXIT_RUNTIME=0
            # SDL's audio calls these without asking for them (a file: their names start with $)
            -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/src/platform/web/library_funcs.json
            "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/src/content@/content" "SHELL:--exclude-file *.cpp"
            "SHELL:--exclude-file *.h" "SHELL:--exclude-file *.md")
  # The town's navigation mesh, made by the build's own tool (outbreak_built_data), where the
  # page's game looks for it (builtDataPath("navmesh")): the first play reads it and bakes nothing.
  list(APPEND flags "SHELL:--preload-file ${OB_BUILT_DATA}/navmesh@/content/navmesh")
  list(APPEND content_files ${OB_BUILT_DATA}/made.stamp)
  # The game's two faces, where the desktop finds them (fonts-dejavu-core).
  foreach(face DejaVuSans DejaVuSans-Bold)
    set(font /usr/share/fonts/truetype/dejavu/${face}.ttf)
    list(APPEND flags "SHELL:--preload-file ${font}@${font}")
    list(APPEND content_files ${font})
  endforeach()
  target_link_options(${target} PRIVATE ${flags})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${content_files})
  # The page's own files, copied beside the game whenever they change.
  set(page_files "")
  foreach(name outbreak_page.js outbreak.webmanifest)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/src/platform/web/${name} ${CMAKE_BINARY_DIR}/${name}
                       DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/${name} VERBATIM)
    list(APPEND page_files ${CMAKE_BINARY_DIR}/${name})
  endforeach()
  # The icon at the sizes phones ask for (the home screen's 192, the splash screen's 512, 180 for
  # iOS), drawn by our own tool run under node, as the desktop build draws its own.
  set(icon_sizes 180 192 512)
  add_executable(outbreak_icon ${CMAKE_SOURCE_DIR}/tools/outbreak_icon.cpp)
  target_link_libraries(outbreak_icon PRIVATE ob_platform_render)
  target_link_options(outbreak_icon PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
  set(icons "")
  foreach(size ${icon_sizes})
    list(APPEND icons ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/outbreak.png)
  endforeach()
  add_custom_command(OUTPUT ${icons}
                     COMMAND ${OB_NODE} --no-experimental-fetch $<TARGET_FILE:outbreak_icon> ${CMAKE_BINARY_DIR}/icons ${icon_sizes}
                     DEPENDS outbreak_icon COMMENT "Drawing the game icon for the page" VERBATIM)
  # The page stamped with the build's version, and the service worker that keeps this build's
  # files for playing offline (cmake/web_offline.cmake), after every link.
  set(web_source ${CMAKE_SOURCE_DIR}/src/platform/web)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/outbreak.html ${CMAKE_BINARY_DIR}/outbreak_sw.js ${CMAKE_BINARY_DIR}/outbreak.version
                     COMMAND ${CMAKE_COMMAND} -DOB_WEB_DIR=${CMAKE_BINARY_DIR} -DOB_WEB_SOURCE=${web_source}
                             -P ${CMAKE_SOURCE_DIR}/cmake/web_offline.cmake
                     DEPENDS ${target} ${page_files} ${icons} ${web_source}/outbreak.html ${web_source}/outbreak_sw.js
                             ${CMAKE_SOURCE_DIR}/cmake/web_offline.cmake
                     COMMENT "Stamping the page with the build's version" VERBATIM)
  add_custom_target(${target}_page ALL DEPENDS ${page_files} ${icons} ${CMAKE_BINARY_DIR}/outbreak.html ${CMAKE_BINARY_DIR}/outbreak_sw.js)
endfunction()

# The unit tests under node: googletest built for the browser (scripts/setup-web), one CTest test
# per executable, labelled "web" (ctest -L web). The tests that need the desktop (fork, FIFOs, file
# locks and permissions, controllers, the network's answer) are left out by tests/web/desktop_only.txt,
# which gives each its reason. tests/web/unit_test_pre.js gives a test the host's folders, the
# game's data at /content as the page has it, and the environment CTest sets.
ob_web_library(GTest::gtest LIBS gtest INCLUDES ${OB_WEB_PREFIX}/include)
ob_web_library(GTest::gmock LIBS gmock INCLUDES ${OB_WEB_PREFIX}/include)
ob_web_library(GTest::gtest_main LIBS gtest_main)
find_program(OB_NODE NAMES node nodejs REQUIRED)
file(STRINGS ${CMAKE_SOURCE_DIR}/tests/web/desktop_only.txt desktop_only_lines)
set(OB_WEB_TEST_FILTER "")
foreach(line ${desktop_only_lines})
  string(REGEX REPLACE "#.*$" "" pattern "${line}")
  string(STRIP "${pattern}" pattern)
  if(pattern)
    list(APPEND OB_WEB_TEST_FILTER ${pattern})
  endif()
endforeach()
list(JOIN OB_WEB_TEST_FILTER ":" OB_WEB_TEST_FILTER)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/web/desktop_only.txt)

function(ob_web_unit_tests target)
  set(pre ${CMAKE_SOURCE_DIR}/tests/web/unit_test_pre.js)
  # Linked at -O1: the code is optimised as the page's, without the page's whole-program passes,
  # which take most of each link's time.
  target_link_options(${target} PRIVATE -O1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
                      -lnodefs.js "SHELL:--pre-js ${pre}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${pre})
  add_test(NAME web.${target}
           COMMAND ${OB_NODE} --no-experimental-fetch $<TARGET_FILE:${target}> "--gtest_filter=-${OB_WEB_TEST_FILTER}")
  # Each writes its cases' results beside the others' (tests/web/unit_results.py counts them).
  set_tests_properties(web.${target} PROPERTIES LABELS web TIMEOUT 900
                       ENVIRONMENT "OB_SOURCE_DIR=${CMAKE_SOURCE_DIR};OB_BINARY_DIR=${CMAKE_BINARY_DIR};GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/web-unit-tests/${target}.xml")
endfunction()
