# calculator_icon_png(SIZE PNG): a rule that renders the icon at SIZE by
# SIZE pixels into PNG. Sizes with a drawing of their own in data/, made on
# that pixel grid so that the signs on the keys stay sharp, render it; a
# size twice that of such a drawing renders it doubled, every edge still on
# a whole pixel; the others, large enough for its strokes, render the
# scalable drawing.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

function(calculator_icon_png size png)
  set(drawings ${PROJECT_SOURCE_DIR}/data)
  math(EXPR half "${size} / 2")
  math(EXPR odd "${size} % 2")
  if(EXISTS ${drawings}/calculator-${size}.svg)
    set(drawing ${drawings}/calculator-${size}.svg)
  elseif(NOT odd AND EXISTS ${drawings}/calculator-${half}.svg)
    set(drawing ${drawings}/calculator-${half}.svg)
  else()
    set(drawing ${drawings}/calculator.svg)
  endif()
  get_filename_component(folder ${png} DIRECTORY)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${drawing}
    DEPENDS ${drawing}
    COMMENT "Rendering the ${size}-pixel icon"
    VERBATIM)
endfunction()
