// The surface network's weights, linked into the engine so that no file has to be found at run
// time. GNU as finds the file through the -I the build passes it.
    .section .rodata
    .balign 16
    .global talvero_surface_model
    .global talvero_surface_model_end
talvero_surface_model:
    .incbin "surface.onnx"
talvero_surface_model_end:
    .section .note.GNU-stack, "", @progbits
