# kadrel_embed(TARGET SYMBOL FILE): builds FILE's bytes into TARGET as
#   extern "C" const unsigned char SYMBOL[];   // the bytes
#   extern "C" const std::size_t SYMBOL_size;  // how many
# (declared by KADREL_EMBEDDED(SYMBOL) from common/embedded.h). The bytes are a
# generated C++ array, remade when FILE changes; nothing is read at run time.
set(KADREL_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_source.cmake)

function(kadrel_embed target symbol file)
  get_filename_component(abs "${file}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DSYMBOL=${symbol} "-DINPUT=${abs}" "-DOUTPUT=${out}" -P "${KADREL_EMBED_SCRIPT}"
    DEPENDS "${abs}" "${KADREL_EMBED_SCRIPT}"
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
