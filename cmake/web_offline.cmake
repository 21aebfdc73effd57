# Stamps a browser build with its version so that it plays offline (cmake -P, after every link):
#   cmake -DOB_WEB_DIR=<build folder> -DOB_WEB_SOURCE=<src/platform/web> -P cmake/web_offline.cmake
# The version is a hash of the game's files, the page's script, the manifest and the icons; the
# page (outbreak.html) asks for the game's files with "?v=<version>" and the service worker
# (outbreak_sw.js) keeps that build's files under a cache of that name (see outbreak_sw.js).
foreach(v OB_WEB_DIR OB_WEB_SOURCE)
  if(NOT ${v})
    message(FATAL_ERROR "web_offline.cmake needs ${v}")
  endif()
endforeach()
set(versioned outbreak_page.js outbreak.js outbreak.wasm outbreak.data)   # Asked for with ?v=
file(GLOB_RECURSE icons RELATIVE ${OB_WEB_DIR} ${OB_WEB_DIR}/icons/*.png)
list(SORT icons)
set(kept outbreak.webmanifest ${icons})                                  # The same in every build
set(hashes "")
foreach(f ${versioned} ${kept})
  if(NOT EXISTS ${OB_WEB_DIR}/${f})
    message(FATAL_ERROR "web_offline.cmake: ${OB_WEB_DIR}/${f} is missing")
  endif()
  file(SHA256 ${OB_WEB_DIR}/${f} h)
  string(APPEND hashes "${f} ${h}\n")
endforeach()
foreach(f outbreak.html outbreak_sw.js)
  file(SHA256 ${OB_WEB_SOURCE}/${f} h)
  string(APPEND hashes "${f} ${h}\n")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 OB_WEB_VERSION)
set(list "'outbreak.html'")
foreach(f ${versioned})
  string(APPEND list ", '${f}?v=${OB_WEB_VERSION}'")
endforeach()
foreach(f ${kept})
  string(APPEND list ", '${f}'")
endforeach()
set(OB_WEB_FILES ${list})
configure_file(${OB_WEB_SOURCE}/outbreak.html ${OB_WEB_DIR}/outbreak.html @ONLY)
configure_file(${OB_WEB_SOURCE}/outbreak_sw.js ${OB_WEB_DIR}/outbreak_sw.js @ONLY)
file(WRITE ${OB_WEB_DIR}/outbreak.version "${OB_WEB_VERSION}\n")
