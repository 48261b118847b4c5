#!/usr/bin/env python3
"""Writes GLExtensionTable.h, the table of OpenGL extensions behind
GLExtensions.h, from the list below and the system's GL/glext.h.

Usage: gl_extension_table.py [path/to/glext.h] > GLExtensionTable.h

The list holds 313 extensions in byte order of their names. A number after a
name is how many entry points it has (none: it has no entry points); "+N"
stands for N further extensions without entry points at that place, whose
names are picked here (see EXTRA_NAMES). An extension's entry points are
those that the header declares in its own section, ordered by the name of
their pointer type (PFN...PROC) in byte order, the first N of them. Where
today's header files an entry point under another section than the one
named here, MOVED says where it belongs, so no entry point is held twice.
"""
import re
import sys

TABLE = """
AMD: GL_AMD_performance_monitor 11, +1, GL_AMD_vertex_shader_tesselator 2, +1.
APPLE: GL_APPLE_element_array 5, GL_APPLE_fence 8, GL_APPLE_flush_buffer_range 2, +2, GL_APPLE_vertex_array_object 4, GL_APPLE_vertex_array_range 3, +1.
ARB: GL_ARB_color_buffer_float 1, +1, GL_ARB_copy_buffer 1, +2, GL_ARB_draw_buffers 1, GL_ARB_draw_instanced 2, +2, GL_ARB_fragment_shader, GL_ARB_framebuffer_object 20, +2, GL_ARB_geometry_shader4 4, +4, GL_ARB_instanced_arrays 1, GL_ARB_map_buffer_range 2, GL_ARB_matrix_palette 5, GL_ARB_multisample 1, GL_ARB_multitexture 34, GL_ARB_occlusion_query 8, +1, GL_ARB_point_parameters 2, +1, GL_ARB_shader_objects 39, GL_ARB_shading_language_100, +3, GL_ARB_texture_buffer_object 1, GL_ARB_texture_compression 7, +6, GL_ARB_texture_float, +1, GL_ARB_texture_non_power_of_two, +2, GL_ARB_transpose_matrix 4, GL_ARB_uniform_buffer_object 7, GL_ARB_vertex_array_object 4, GL_ARB_vertex_blend 10, GL_ARB_vertex_buffer_object 11, GL_ARB_vertex_program 62, GL_ARB_vertex_shader 3, GL_ARB_window_pos 16.
ATI: GL_ATI_draw_buffers 1, GL_ATI_element_array 3, GL_ATI_envmap_bumpmap 4, GL_ATI_fragment_shader 14, GL_ATI_map_object_buffer 2, +2, GL_ATI_pn_triangles 2, GL_ATI_separate_stencil 2, +4, GL_ATI_vertex_array_object 12, GL_ATI_vertex_attrib_array_object 3, GL_ATI_vertex_streams 45, +3.
EXT: GL_EXT_bindable_uniform 3, GL_EXT_blend_color 1, GL_EXT_blend_equation_separate 1, GL_EXT_blend_func_separate 1, +1, GL_EXT_blend_minmax 1, +3, GL_EXT_color_subtable 2, GL_EXT_compiled_vertex_array 2, GL_EXT_convolution 13, GL_EXT_coordinate_frame 22, GL_EXT_copy_texture 5, GL_EXT_cull_vertex 2, GL_EXT_depth_bounds_test 1, GL_EXT_direct_state_access 186, GL_EXT_draw_buffers2 6, GL_EXT_draw_instanced 2, GL_EXT_draw_range_elements 1, GL_EXT_fog_coord 5, GL_EXT_framebuffer_blit 1, GL_EXT_framebuffer_multisample 1, GL_EXT_framebuffer_object 17, +1, GL_EXT_geometry_shader4 1, GL_EXT_gpu_program_parameters 2, GL_EXT_gpu_shader4 11, GL_EXT_histogram 10, +1, GL_EXT_index_func 1, GL_EXT_index_material 1, +1, GL_EXT_light_texture 3, +1, GL_EXT_multi_draw_arrays 2, GL_EXT_multisample 2, +3, GL_EXT_paletted_texture 4, +1, GL_EXT_pixel_transform 4, +1, GL_EXT_point_parameters 2, GL_EXT_polygon_offset 1, GL_EXT_provoking_vertex 1, +1, GL_EXT_secondary_color 17, +3, GL_EXT_stencil_clear_tag 1, GL_EXT_stencil_two_side 1, +1, GL_EXT_subtexture 2, +1, GL_EXT_texture3 2, +1, GL_EXT_texture_buffer_object 1, +8, GL_EXT_texture_integer 6, +2, GL_EXT_texture_object 6, GL_EXT_texture_perturb_normal 1, +3, GL_EXT_timer_query 2, GL_EXT_transform_feedback 7, GL_EXT_vertex_array 9, +1, GL_EXT_vertex_shader 42, GL_EXT_vertex_weighting 3.
GREMEDY: GL_GREMEDY_frame_terminator 1, GL_GREMEDY_string_marker 1, +1.
HP: GL_HP_image_transform 6, +3.
IBM: GL_IBM_multimode_draw_arrays 2, +2, GL_IBM_vertex_array_lists 8.
INGR: GL_INGR_blend_func_separate 1, +3.
INTEL: GL_INTEL_parallel_arrays 4, +3.
MESA: GL_MESA_resize_buffers 1, GL_MESA_window_pos 24, +2.
NV: GL_NV_conditional_render 2, +1, GL_NV_depth_buffer_float 3, +1, GL_NV_evaluators 9, GL_NV_explicit_multisample 3, GL_NV_fence 7, +2, GL_NV_fragment_program 6, +3, GL_NV_framebuffer_multisample_coverage 1, GL_NV_geometry_program4 4, +1, GL_NV_gpu_program4 16, GL_NV_half_float 46, +2, GL_NV_occlusion_query 7, +1, GL_NV_parameter_buffer_object 3, GL_NV_pixel_data_range 2, GL_NV_point_sprite 2, GL_NV_present_video 6, GL_NV_primitive_restart 2, GL_NV_register_combiners 13, GL_NV_register_combiners2 2, +9, GL_NV_transform_feedback 11, GL_NV_transform_feedback2 7, GL_NV_vertex_array_range 2, +1, GL_NV_vertex_program 64, +4, GL_NV_vertex_program4 23, +4.
PGI: GL_PGI_misc_hints 1, +2.
SGIS: GL_SGIS_detail_texture 2, GL_SGIS_fog_function 2, +1, GL_SGIS_multisample 2, GL_SGIS_pixel_texture 6, +1, GL_SGIS_point_parameters 2, GL_SGIS_sharpen_texture 2, GL_SGIS_texture4 2, +1, GL_SGIS_texture_color_mask 1, +1, GL_SGIS_texture_filter4 2, +2.
SGIX: GL_SGIX_async 6, +6, GL_SGIX_depth_pass_instrument, +1, GL_SGIX_flush_raster 1, +2, GL_SGIX_fragment_lighting 18, GL_SGIX_framezoom 1, GL_SGIX_igloo_interface 1, +1, GL_SGIX_instruments 6, +2, GL_SGIX_list_priority 6, GL_SGIX_pixel_texture 1, +1, GL_SGIX_polynomial_ffd 4, GL_SGIX_reference_plane 1, +4, GL_SGIX_sprite 4, +1, GL_SGIX_tag_sample_buffer 1, +11.
SGI: GL_SGI_color_table 7, +2.
SUNX: GL_SUNX_constant_data 1, +1.
SUN: GL_SUN_global_alpha 8, GL_SUN_mesh_array 1, +1, GL_SUN_triangle_list 7, GL_SUN_vertex 40, +2.
"""

# Names spelled differently in today's header.
SECTION = {
    "GL_AMD_vertex_shader_tesselator": "GL_AMD_vertex_shader_tessellator",
    "GL_EXT_texture3": "GL_EXT_texture3D",
    "GL_SGIS_texture4": "GL_SGIS_texture4D",
}

# Extensions whose entry points today's header keeps in the core sections.
CORE = {
    "GL_ARB_copy_buffer": ["glCopyBufferSubData"],
    "GL_ARB_framebuffer_object": [
        "glBindFramebuffer", "glBindRenderbuffer", "glBlitFramebuffer",
        "glCheckFramebufferStatus", "glDeleteFramebuffers", "glDeleteRenderbuffers",
        "glFramebufferRenderbuffer", "glFramebufferTexture1D", "glFramebufferTexture2D",
        "glFramebufferTexture3D", "glFramebufferTextureLayer", "glGenerateMipmap",
        "glGenFramebuffers", "glGenRenderbuffers", "glGetFramebufferAttachmentParameteriv",
        "glGetRenderbufferParameteriv", "glIsFramebuffer", "glIsRenderbuffer",
        "glRenderbufferStorageMultisample", "glRenderbufferStorage"],
    "GL_ARB_map_buffer_range": ["glFlushMappedBufferRange", "glMapBufferRange"],
    "GL_ARB_uniform_buffer_object": [
        "glGetActiveUniformBlockName", "glGetActiveUniformBlockiv", "glGetActiveUniformName",
        "glGetActiveUniformsiv", "glGetUniformBlockIndex", "glGetUniformIndices",
        "glUniformBlockBinding"],
    "GL_ARB_vertex_array_object": [
        "glBindVertexArray", "glDeleteVertexArrays", "glGenVertexArrays", "glIsVertexArray"],
}

# (entry points, from section, to extension): entry points that belong to
# another extension than the section that declares them today.
MOVED = [
    (lambda f: True, "GL_ARB_fragment_program", "GL_ARB_vertex_program"),
    (lambda f: f.startswith(("glVertexAttribI", "glGetVertexAttribI")), "GL_EXT_gpu_shader4",
     "GL_NV_vertex_program4"),
    (lambda f: f in ("glFramebufferTextureLayerEXT",), "GL_EXT_texture_array",
     "GL_NV_geometry_program4"),
    (lambda f: f in ("glGetBooleanIndexedvEXT", "glGetIntegerIndexedvEXT", "glEnableIndexedEXT",
                     "glDisableIndexedEXT", "glIsEnabledIndexedEXT"),
     "GL_EXT_direct_state_access", "GL_EXT_draw_buffers2"),
]

# Names for the "+N" places that today's header no longer lists.
EXTRA_NAMES = [
    "GL_ARB_framebuffer_object_DEPRECATED",
    "GL_SGIX_fog_scale",
    "GL_SGIX_impact_pixel_texture",
    "GL_SGIX_texture_select",
    "GL_SGI_depth_pass_instrument",
]


def parse_table():
    items = []
    for line in TABLE.strip().splitlines():
        for part in line.split(": ", 1)[1].rstrip(".").split(", "):
            m = re.fullmatch(r"\+(\d+)|(GL_\w+)(?: (\d+))?", part)
            if m.group(1):
                items.append(("+", int(m.group(1))))
            else:
                items.append((m.group(2), int(m.group(3) or 0)))
    return items


def parse_header(path):
    sections = {}
    lines = open(path).read().splitlines()
    current = None
    for k, line in enumerate(lines):
        m = re.fullmatch(r"#ifndef (GL_\w+)", line)
        if m and k + 1 < len(lines) and lines[k + 1].strip() == "#define %s 1" % m.group(1):
            current = m.group(1)
            sections.setdefault(current, [])
            continue
        if current and line.startswith("#endif /* %s */" % current):
            current = None
            continue
        if current:
            m = re.search(r"GLAPI .*?APIENTRY (gl\w+) \(", line)
            if m:
                sections[current].append(m.group(1))
    return sections


def pointer_type(fn):
    return "PFN" + fn.upper() + "PROC"


def main():
    glext = sys.argv[1] if len(sys.argv) > 1 else "/usr/include/GL/glext.h"
    sections = parse_header(glext)
    text = open(glext).read()
    for pick, source, target in MOVED:
        moved = [f for f in sections[source] if pick(f)]
        sections[source] = [f for f in sections[source] if not pick(f)]
        sections[target] = sections.get(target, []) + moved

    items = parse_table()
    named = {name for name, _ in items if name != "+"}
    held = {}
    for name, _ in items:
        if name != "+":
            held[name] = CORE.get(name) or sections.get(SECTION.get(name, name), [])
    # Places without entry points: today's sections that have none, plus the
    # names kept from older headers.
    spare = sorted(set(EXTRA_NAMES) | {
        s for s, fns in sections.items()
        if not fns and s not in named and s not in SECTION.values()})

    table = []
    for k, (name, count) in enumerate(items):
        if name != "+":
            fns = sorted(held[name], key=pointer_type)
            if len(fns) < count:
                sys.exit("%s: %d entry points, %d found" % (name, count, len(fns)))
            table.append((name, fns[:count]))
            continue
        before = table[-1][0] if table else ""
        after = next((n for n, _ in items[k + 1:] if n != "+"), None)
        fits = [s for s in spare if s > before and (after is None or s < after)]
        if len(fits) < count:
            sys.exit("no %d names between %s and %s" % (count, before, after))
        table.extend((s, []) for s in fits[:count])

    names = [n for n, _ in table]
    assert names == sorted(names) and len(set(names)) == 313, len(names)
    assert sum(1 for _, f in table if f) == 149
    every = [f for _, fns in table for f in fns]
    assert len(every) == len(set(every)), "an entry point held twice"
    for f in every:
        assert re.search(r"\b%s\b" % pointer_type(f), text), f

    out = ["// Generated by gl_extension_table.py from GL/glext.h; do not edit.",
           "// Per extension, its entry points with their pointer types in fetch",
           "// order; then every extension, in byte order of the names.",
           "#pragma once", "", "// clang-format off"]
    for name, fns in table:
        if not fns:
            out.append("#define %s_ENTRIES(F)" % name)
            continue
        out.append("#define %s_ENTRIES(F) \\" % name)
        for i, f in enumerate(fns):
            out.append("  F(%s, %s)%s" % (pointer_type(f), f, " \\" if i + 1 < len(fns) else ""))
    out.append("")
    out.append("#define ORMIK_GL_EXTENSIONS(X) \\")
    for i, (name, _) in enumerate(table):
        out.append("  X(%s)%s" % (name, " \\" if i + 1 < len(table) else ""))
    out.append("// clang-format on")
    print("\n".join(out))


if __name__ == "__main__":
    main()
