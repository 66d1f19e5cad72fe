# calculator_icon_png(SIZE PNG): a rule that renders the icon at SIZE by
# SIZE pixels into PNG. Sizes with a drawing of their own in data/, made on
# that pixel grid so that the signs on the keys stay sharp, render it; the
# others render the scalable drawing.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

function(calculator_icon_png size png)
  set(drawing ${PROJECT_SOURCE_DIR}/data/calculator-${size}.svg)
  if(NOT EXISTS ${drawing})
    set(drawing ${PROJECT_SOURCE_DIR}/data/calculator.svg)
  endif()
  get_filename_component(folder ${png} DIRECTORY)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${drawing}
    DEPENDS ${drawing}
    COMMENT "Rendering the ${size}-pixel icon"
    VERBATIM)
endfunction()
