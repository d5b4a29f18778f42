# Renders one page of the user guide: its Markdown through cmark, wrapped in
# the guide's own page template with the links between the pages and to the
# other language.
#   cmake -DCMARK=... -DINPUT=page.md -DOUTPUT=page.html -DTEMPLATE=page.html.in
#         -DLANG=en|de -DPAGE=quick-start|index -DVERSION=x.y.z -P render_page.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var CMARK INPUT OUTPUT TEMPLATE LANG PAGE VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "render_page.cmake needs -D${var}=...")
  endif()
endforeach()

# --unsafe lets the few anchors written as HTML in our own pages through.
execute_process(COMMAND "${CMARK}" --unsafe "${INPUT}"
  OUTPUT_VARIABLE body ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmark failed on ${INPUT}: ${errors}")
endif()

# The Markdown links its sibling pages by their source names, so that it reads
# well where it is; the built pages are HTML.
string(REGEX REPLACE "href=\"([a-z-]+)\\.md([\"#])" "href=\"\\1.html\\2" body "${body}")

string(REGEX MATCH "<h1>([^<]*)</h1>" heading "${body}")
if(NOT heading)
  message(FATAL_ERROR "${INPUT} has no level-1 heading to name the page")
endif()
set(title "${CMAKE_MATCH_1}")

if(LANG STREQUAL "de")
  set(quick_label "Schnellstart")
  set(full_label "Benutzerhandbuch")
  set(other_lang "en")
  set(other_label "English")
else()
  set(quick_label "Quick start")
  set(full_label "User guide")
  set(other_lang "de")
  set(other_label "Deutsch")
endif()
set(quick_current "")
set(full_current "")
if(PAGE STREQUAL "quick-start")
  set(quick_current " aria-current=\"page\"")
else()
  set(full_current " aria-current=\"page\"")
endif()
set(nav "<a href=\"quick-start.html\"${quick_current}>${quick_label}</a>
<a href=\"index.html\"${full_current}>${full_label}</a>
<a class=\"language\" href=\"../${other_lang}/${PAGE}.html\" hreflang=\"${other_lang}\" lang=\"${other_lang}\">${other_label}</a>")

file(READ "${TEMPLATE}" page)
string(REPLACE "@LANG@" "${LANG}" page "${page}")
string(REPLACE "@OTHER_LANG@" "${other_lang}" page "${page}")
string(REPLACE "@PAGE@" "${PAGE}" page "${page}")
string(REPLACE "@TITLE@" "${title}" page "${page}")
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@NAV@" "${nav}" page "${page}")
# The body last, so that nothing in the text is taken for a placeholder.
string(REPLACE "@BODY@" "${body}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
