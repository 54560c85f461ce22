// libpxmlib.so exports the vector kernels, the inert _altivec entries, the scalar math and the
// colour-space row kernels, and nothing of its internals.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pxm_op_vector.h"

namespace {

// Kernel names are built from the operation and the cell type, and not every operation exists for
// every type: "mod", for example, is listed here for char and long, while its float forms stand
// among the internal names. The length is asserted below, so adding or removing a kernel means
// changing the list and that number together.
const std::vector<std::string> kKernels = {
    "pxm_op_vector_pass_char", "pxm_op_vector_pass_long", "pxm_op_vector_pass_float32",
    "pxm_op_vector_pass_float64", "pxm_op_vector_add_char", "pxm_op_vector_add_long",
    "pxm_op_vector_add_float32", "pxm_op_vector_add_float64", "pxm_op_vector_sub_char",
    "pxm_op_vector_sub_long", "pxm_op_vector_sub_float32", "pxm_op_vector_sub_float64",
    "pxm_op_vector_mult_char", "pxm_op_vector_mult_long", "pxm_op_vector_mult_float32",
    "pxm_op_vector_mult_float64", "pxm_op_vector_div_char", "pxm_op_vector_div_long",
    "pxm_op_vector_div_float32", "pxm_op_vector_div_float64", "pxm_op_vector_avg_char",
    "pxm_op_vector_avg_long", "pxm_op_vector_avg_float32", "pxm_op_vector_avg_float64",
    "pxm_op_vector_min_char", "pxm_op_vector_min_long", "pxm_op_vector_min_float32",
    "pxm_op_vector_min_float64", "pxm_op_vector_max_char", "pxm_op_vector_max_long",
    "pxm_op_vector_max_float32", "pxm_op_vector_max_float64", "pxm_op_vector_absdiff_char",
    "pxm_op_vector_absdiff_long", "pxm_op_vector_absdiff_float32", "pxm_op_vector_absdiff_float64",
    "pxm_op_vector_adds_char", "pxm_op_vector_subs_char", "pxm_op_vector_mod_char",
    "pxm_op_vector_mod_long", "pxm_op_vector_abs_long", "pxm_op_vector_abs_float32",
    "pxm_op_vector_abs_float64", "pxm_op_vector_bitand_char", "pxm_op_vector_bitand_long",
    "pxm_op_vector_bitor_char", "pxm_op_vector_bitor_long", "pxm_op_vector_bitxor_char",
    "pxm_op_vector_bitxor_long", "pxm_op_vector_bitnot_char", "pxm_op_vector_bitnot_long",
    "pxm_op_vector_lshift_char", "pxm_op_vector_lshift_long", "pxm_op_vector_rshift_char",
    "pxm_op_vector_rshift_long", "pxm_op_vector_flipsub_char", "pxm_op_vector_flipsub_long",
    "pxm_op_vector_flipsub_float32", "pxm_op_vector_flipsub_float64", "pxm_op_vector_flipdiv_char",
    "pxm_op_vector_flipdiv_long", "pxm_op_vector_flipdiv_float32", "pxm_op_vector_flipdiv_float64",
    "pxm_op_vector_flippass_char", "pxm_op_vector_flippass_long", "pxm_op_vector_flippass_float32",
    "pxm_op_vector_flippass_float64", "pxm_op_vector_flipmod_char", "pxm_op_vector_flipmod_long",
    "pxm_op_vector_eq_char", "pxm_op_vector_eq_long", "pxm_op_vector_eq_float32",
    "pxm_op_vector_eq_float64", "pxm_op_vector_neq_char", "pxm_op_vector_neq_long",
    "pxm_op_vector_neq_float32", "pxm_op_vector_neq_float64", "pxm_op_vector_gt_char",
    "pxm_op_vector_gt_long", "pxm_op_vector_gt_float32", "pxm_op_vector_gt_float64",
    "pxm_op_vector_gte_char", "pxm_op_vector_gte_long", "pxm_op_vector_gte_float32",
    "pxm_op_vector_gte_float64", "pxm_op_vector_lt_char", "pxm_op_vector_lt_long",
    "pxm_op_vector_lt_float32", "pxm_op_vector_lt_float64", "pxm_op_vector_lte_char",
    "pxm_op_vector_lte_long", "pxm_op_vector_lte_float32", "pxm_op_vector_lte_float64",
    "pxm_op_vector_and_char", "pxm_op_vector_and_long", "pxm_op_vector_and_float32",
    "pxm_op_vector_and_float64", "pxm_op_vector_or_char", "pxm_op_vector_or_long",
    "pxm_op_vector_or_float32", "pxm_op_vector_or_float64", "pxm_op_vector_not_char",
    "pxm_op_vector_not_long", "pxm_op_vector_not_float32", "pxm_op_vector_not_float64",
    "pxm_op_vector_eqp_char", "pxm_op_vector_eqp_long", "pxm_op_vector_eqp_float32",
    "pxm_op_vector_eqp_float64", "pxm_op_vector_neqp_char", "pxm_op_vector_neqp_long",
    "pxm_op_vector_neqp_float32", "pxm_op_vector_neqp_float64", "pxm_op_vector_gtp_char",
    "pxm_op_vector_gtp_long", "pxm_op_vector_gtp_float32", "pxm_op_vector_gtp_float64",
    "pxm_op_vector_gtep_char", "pxm_op_vector_gtep_long", "pxm_op_vector_gtep_float32",
    "pxm_op_vector_gtep_float64", "pxm_op_vector_ltp_char", "pxm_op_vector_ltp_long",
    "pxm_op_vector_ltp_float32", "pxm_op_vector_ltp_float64", "pxm_op_vector_ltep_char",
    "pxm_op_vector_ltep_long", "pxm_op_vector_ltep_float32", "pxm_op_vector_ltep_float64",
    "pxm_op_vector_floor_float32", "pxm_op_vector_floor_float64", "pxm_op_vector_ceil_float32",
    "pxm_op_vector_ceil_float64", "pxm_op_vector_round_float32", "pxm_op_vector_round_float64",
    "pxm_op_vector_trunc_float32", "pxm_op_vector_trunc_float64", "pxm_op_vector_sqrt_float32",
    "pxm_op_vector_sqrt_float64", "pxm_op_vector_exp_float32", "pxm_op_vector_exp_float64",
    "pxm_op_vector_exp2_float32", "pxm_op_vector_exp2_float64", "pxm_op_vector_log_float32",
    "pxm_op_vector_log_float64", "pxm_op_vector_log2_float32", "pxm_op_vector_log2_float64",
    "pxm_op_vector_log10_float32", "pxm_op_vector_log10_float64", "pxm_op_vector_sin_float32",
    "pxm_op_vector_sin_float64", "pxm_op_vector_cos_float32", "pxm_op_vector_cos_float64",
    "pxm_op_vector_tan_float32", "pxm_op_vector_tan_float64", "pxm_op_vector_asin_float32",
    "pxm_op_vector_asin_float64", "pxm_op_vector_acos_float32", "pxm_op_vector_acos_float64",
    "pxm_op_vector_atan_float32", "pxm_op_vector_atan_float64", "pxm_op_vector_sinh_float32",
    "pxm_op_vector_sinh_float64", "pxm_op_vector_cosh_float32", "pxm_op_vector_cosh_float64",
    "pxm_op_vector_tanh_float32", "pxm_op_vector_tanh_float64", "pxm_op_vector_asinh_float32",
    "pxm_op_vector_asinh_float64", "pxm_op_vector_acosh_float32", "pxm_op_vector_acosh_float64",
    "pxm_op_vector_atanh_float32", "pxm_op_vector_atanh_float64", "pxm_op_vector_pow_float32",
    "pxm_op_vector_pow_float64", "pxm_op_vector_atan2_float32", "pxm_op_vector_atan2_float64",
    "pxm_op_vector_hypot_float32", "pxm_op_vector_hypot_float64",
    "pxm_op_vector_ax_float32", "pxm_op_vector_ax_float64", "pxm_op_vector_ax_float32_complex",
    "pxm_op_vector_ax_float64_complex", "pxm_op_vector_axpy_float32", "pxm_op_vector_axpy_float64",
    "pxm_op_vector_axpy_float32_complex", "pxm_op_vector_axpy_float64_complex", "pxm_op_vector_dotprod_float32",
    "pxm_op_vector_dotprod_float64", "pxm_op_vector_dotprod_float32_complex",
    "pxm_op_vector_dotprod_float64_complex", "pxm_op_vector_swap_float32", "pxm_op_vector_swap_float64",
    "pxm_op_vector_swap_float32_complex", "pxm_op_vector_swap_float64_complex",
};

// Each entry is the name of a kernel from the list above with "_altivec" added, and none is for
// float64. They share the kernels' signature, which lets one test below call them through a single
// function type.
const std::vector<std::string> kAltivec = {
    "pxm_op_vector_abs_float32_altivec", "pxm_op_vector_abs_long_altivec", "pxm_op_vector_add_char_altivec",
    "pxm_op_vector_add_float32_altivec", "pxm_op_vector_add_long_altivec",
    "pxm_op_vector_adds_char_altivec", "pxm_op_vector_and_char_altivec", "pxm_op_vector_avg_char_altivec",
    "pxm_op_vector_avg_float32_altivec", "pxm_op_vector_avg_long_altivec",
    "pxm_op_vector_bitand_char_altivec", "pxm_op_vector_bitand_long_altivec",
    "pxm_op_vector_bitnot_char_altivec", "pxm_op_vector_bitnot_long_altivec",
    "pxm_op_vector_bitor_char_altivec", "pxm_op_vector_bitor_long_altivec",
    "pxm_op_vector_bitxor_char_altivec", "pxm_op_vector_bitxor_long_altivec",
    "pxm_op_vector_div_char_altivec", "pxm_op_vector_div_float32_altivec", "pxm_op_vector_div_long_altivec",
    "pxm_op_vector_eq_char_altivec", "pxm_op_vector_gt_char_altivec", "pxm_op_vector_gte_char_altivec",
    "pxm_op_vector_lshift_char_altivec", "pxm_op_vector_lshift_long_altivec",
    "pxm_op_vector_lt_char_altivec", "pxm_op_vector_lte_char_altivec", "pxm_op_vector_max_char_altivec",
    "pxm_op_vector_max_float32_altivec", "pxm_op_vector_max_long_altivec", "pxm_op_vector_min_char_altivec",
    "pxm_op_vector_min_float32_altivec", "pxm_op_vector_min_long_altivec", "pxm_op_vector_mod_char_altivec",
    "pxm_op_vector_mod_long_altivec", "pxm_op_vector_mult_char_altivec",
    "pxm_op_vector_mult_float32_altivec", "pxm_op_vector_mult_long_altivec",
    "pxm_op_vector_neq_char_altivec", "pxm_op_vector_not_char_altivec", "pxm_op_vector_or_char_altivec",
    "pxm_op_vector_pass_char_altivec", "pxm_op_vector_pass_float32_altivec",
    "pxm_op_vector_pass_long_altivec", "pxm_op_vector_rshift_char_altivec",
    "pxm_op_vector_rshift_long_altivec", "pxm_op_vector_sub_char_altivec",
    "pxm_op_vector_sub_float32_altivec", "pxm_op_vector_sub_long_altivec",
    "pxm_op_vector_subs_char_altivec",
};

// These are checked in two ways, in the symbol table that nm prints and by a lookup in the loaded
// library. They take and return scalars of differing kinds, so they are looked up by name here and
// not called.
const std::vector<std::string> kMath = {
    "pxm_math_fast_sin", "pxm_math_fast_cos", "pxm_math_fast_tan", "pxm_math_fast_atan",
    "pxm_math_fast_acos", "pxm_math_fast_asin", "pxm_math_fast_invsqrt", "pxm_math_fast_sqrt",
    "pxm_math_wrap", "pxm_math_fold", "pxm_math_fmod", "pxm_math_is_poweroftwo",
    "pxm_math_roundup_poweroftwo", "pxm_math_is_nan", "pxm_math_is_finite", "pxm_math_is_valid",
    "pxm_math_trunc", "pxm_math_round", "pxm_math_floor", "pxm_math_ceil", "pxm_math_sqrt", "pxm_math_pow",
    "pxm_math_hypot", "pxm_math_log", "pxm_math_log10", "pxm_math_log2", "pxm_math_exp", "pxm_math_exp2",
    "pxm_math_expm1", "pxm_math_sin", "pxm_math_cos", "pxm_math_tan", "pxm_math_asin", "pxm_math_acos",
    "pxm_math_atan", "pxm_math_atan2", "pxm_math_sinh", "pxm_math_cosh", "pxm_math_tanh", "pxm_math_asinh",
    "pxm_math_acosh", "pxm_math_atanh", "pxm_math_j1", "pxm_math_project_to_sphere",
};

// The colour-space row kernels.
const std::vector<std::string> kColour = {
    "pxm_uyvy2luma_vector_char", "pxm_uyvy2ayuv_vector_char", "pxm_uyvy2yuv_vector_char",
    "pxm_uyvy2argb_vector_char", "pxm_uyvy2rgb_vector_char", "pxm_luma2uyvy_vector_char",
    "pxm_luma2ayuv_vector_char", "pxm_ayuv2uyvy_vector_char", "pxm_yuv2uyvy_vector_char",
    "pxm_ayuv2luma_vector_char", "pxm_ayuv2argb_vector_char", "pxm_argb2ayuv_vector_char",
    "pxm_argb2uyvy_vector_char", "pxm_rgb2uyvy_vector_char",
};

// The GL layer: contexts, pixel formats, the capability record and queries, the table accessor.
// Half-precision floats.
const std::vector<std::string> kHalf = {
    "pxm_half_init", "pxm_half_to_float", "pxm_float_to_half", "pxm_float_bits_to_half",
    "pxm_half_is_zero", "pxm_half_is_negative", "pxm_half_is_finite", "pxm_half_is_normalized",
    "pxm_half_is_denormalized", "pxm_half_is_inf", "pxm_half_is_nan", "pxm_half_negate",
    "pxm_half_round", "pxm_half_add", "pxm_half_sub", "pxm_half_mul", "pxm_half_div",
    "pxm_half_add_float", "pxm_half_sub_float", "pxm_half_mul_float", "pxm_half_div_float",
};

// This list is checked in one direction: its names must be exported. What must stay hidden in the
// GL layer is covered by the prefix checks further down and by the internal names, so a new
// function that has none of those prefixes does not fail a test by being absent here.
const std::vector<std::string> kGl = {
    "_pxm_gl_get_proctable", "pxm_gl_create_context", "pxm_gl_destroy_context", "pxm_gl_update_context",
    "pxm_gl_set_context", "pxm_gl_get_context", "pxm_gl_set_target", "pxm_gl_swap_buffers",
    "pxm_gl_set_swap_interval", "pxm_gl_configure", "pxm_gl_pixelformat_new", "pxm_gl_pixelformat_free",
    "pxm_gl_pixelformat_reset", "pxm_gl_pixelformat_create_attributes", "pxm_gl_pixelformat_create_native",
    "pxm_gl_pixelformat_create_native_from_attributes", "pxm_gl_pixelformat_destroy_native", "pxm_gl_support_new",
    "pxm_gl_support_free", "pxm_gl_support_init", "pxm_gl_get_support", "pxm_gl_support_valid",
    "pxm_gl_is_extension_supported", "pxm_gl_get_extensions", "pxm_gl_get_version", "pxm_gl_get_renderer",
    "pxm_gl_get_vendor", "pxm_gl_get_glu_version", "pxm_gl_is_min_version", "pxm_gl_report_error",
    "pxm_gl_get_blend_mode", "pxm_gl_set_floats", "pxm_gl_available", "pxm_gl_get_datasize_from_datatype",
};

// Geometry caches and chunks.
const std::vector<std::string> kGeometry = {
    "pxm_gl_cache_new", "pxm_gl_cache_reset", "pxm_gl_cache_clear", "pxm_gl_cache_grow", "pxm_gl_cache_resize",
    "pxm_gl_cache_append", "pxm_gl_cache_replace", "pxm_gl_cache_compare", "pxm_gl_cache_weld",
    "pxm_gl_cache_buffer_destroy", "pxm_gl_cache_destroy", "pxm_gl_cache_free", "pxm_gl_cache_datasize_from_datatype",
    "pxm_gl_cache_datatype_from_symbol", "pxm_glchunk_new", "pxm_glchunk_grid_new", "pxm_glchunk_copy",
    "pxm_glchunk_delete",
};

// Matrices, their copy, operator descriptions, parallel calculations and matrix files.
const std::vector<std::string> kMatrixCore = {
    "pxm_matrix_info_typesize", "pxm_matrix_info_default", "pxm_matrix_new", "pxm_matrix_free",
    "pxm_mop_ioproc_copy_adapt", "pxm_mop_ioproc_copy_trunc", "pxm_mop_ioproc_copy_trunc_zero",
    "pxm_mop_methodall", "pxm_mop_single_type", "pxm_mop_single_planecount", "pxm_mop_input_nolink",
    "pxm_mop_output_nolink", "pxm_mop_ioproc_tosym", "pxm_parallel_ndim_calc", "pxm_parallel_ndim_simplecalc1",
    "pxm_parallel_ndim_simplecalc2", "pxm_parallel_ndim_simplecalc3", "pxm_parallel_ndim_simplecalc4",
    "pxm_bin_write_header", "pxm_bin_write_matrix", "pxm_bin_read_header", "pxm_bin_read_chunk_info",
    "pxm_bin_read_matrix", "swapf32", "swapf64",
};

// Boxes that wrap library objects, matrix operator boxes and their deferred and usurped methods.
const std::vector<std::string> kBoxWrappers = {
    "rux_pxm_classex_setup", "rux_pxm_classex_get", "rux_pxm_classex_addattr", "rux_pxm_class_addmethods",
    "rux_pxm_obex_new", "rux_pxm_obex_free", "rux_pxm_obex_get", "rux_pxm_obex_set", "rux_pxm_obex_pxmob_get",
    "rux_pxm_obex_pxmob_set", "rux_pxm_obex_usurplist_get", "rux_pxm_obex_usurplist_set",
    "rux_pxm_obex_proxylist_get", "rux_pxm_obex_proxylist_set", "rux_pxm_obex_inletnumber_get",
    "rux_pxm_obex_inletnumber_set", "rux_pxm_obex_dumpout_get", "rux_pxm_obex_dumpout_set", "rux_pxm_obex_dumpout",
    "rux_pxm_obex_adornmentlist_get", "rux_pxm_obex_adornmentlist_set", "rux_pxm_obex_addadornment",
    "rux_pxm_obex_adornment_get", "rux_pxm_obex_proxy_new", "rux_pxm_obex_attrlist_get", "rux_pxm_obex_attr_get",
    "rux_pxm_obex_attr_set", "rux_pxm_obex_attr_getdump", "rux_pxm_method_is_attr", "rux_pxm_obex_gimmeback",
    "rux_pxm_obex_gimmeback_dumpout", "rux_pxm_attr_args_offset", "rux_pxm_attr_args",
    "rux_pxm_classex_mop_wrap", "rux_pxm_classex_mop_mproc", "rux_pxm_mop_setup", "rux_pxm_mop_setup_simple",
    "rux_pxm_mop_inputs", "rux_pxm_mop_outputs", "rux_pxm_mop_matrixout_new", "rux_pxm_mop_matrix_args",
    "rux_pxm_mop_pxm_matrix", "rux_pxm_mop_bang", "rux_pxm_mop_outputmatrix", "rux_pxm_mop_adapt_matrix_all",
    "rux_pxm_mop_restrict_info", "rux_pxm_mop_notify", "rux_pxm_mop_clear", "rux_pxm_mop_free",
    "rux_pxm_mop_assist", "rux_pxm_mop_getinput", "rux_pxm_mop_getoutput", "rux_pxm_mop_getoutputmode",
    "rux_pxm_mop_io_setoutlet", "rux_pxm_mop_io_getoutlet", "rux_addmethod_defer", "rux_addmethod_defer_low",
    "rux_addmethod_usurp", "rux_addmethod_usurp_low", "rux_pxm_queuestate", "rux_pxm_getqueuestate",
    "rux_defer_method", "rux_defer_low_method", "rux_pxm_usurp_method", "rux_pxm_object_attr_dump",
    "rux_pxm_mop_variable_addinputs", "rux_pxm_mop_variable_addoutputs", "rux_pxm_mop_variable_anything",
};

// The functor table and the evaluation functions that functor classes, plug-ins among them, build
// their evaluators with.
const std::vector<std::string> kFunctor = {
    "pxm_functor_setup_class", "pxm_functor_addcategory", "pxm_functor_getcategorylist", "pxm_functor_lookup",
    "pxm_functor_classlist_in_category", "pxm_functor_new_object_with_interface", "pxm_functor_wrapper_init",
    "pxm_functor_setattr", "pxm_functor_eval_float64_with_float32", "pxm_functor_eval_float64_with_fixed",
    "pxm_functor_eval_float32_with_float64", "pxm_functor_eval_float32_with_fixed",
    "pxm_functor_eval_fixed_with_float64", "pxm_functor_eval_fixed_with_float32",
    "pxm_functor_eval_float64_with_scalar_sum", "pxm_functor_eval_float32_with_scalar_sum",
    "pxm_functor_eval_fixed_with_scalar_sum", "pxm_functor_eval_float64_with_scalar_product",
    "pxm_functor_eval_float32_with_scalar_product", "pxm_functor_eval_fixed_with_scalar_product",
    "pxm_functor_eval_fixed_with_lut_clip_sum", "pxm_functor_eval_fixed_with_lut_clip_product",
    "pxm_functor_eval_fixed_with_lut_wrap_sum", "pxm_functor_eval_fixed_with_lut_wrap_product",
    "pxm_functor_combined_dynarray_init", "pxm_functor_combined_dynarray_destroy",
};

// Cubic curves of many segments.
const std::vector<std::string> kSplines = {
    "pxm_cubicspline_fillbasis_float64",    "pxm_cubicspline_fillbasis_float32",
    "pxm_cubicspline_fillbasis_fixed",      "pxm_cubicspline_general_eval_float64",
    "pxm_cubicspline_general_eval_float32", "pxm_cubicspline_general_eval_fixed",
};

// Reached through the registry, the classes or by class name only.
const char *const kInternal[] = {
    "pxm_op_vector_nop", "pxm_op_fn_new", "pxm_op_fn_free", "pxm_op_fn_lookup", "pxm_op_fn_kernel",
    "pxm_op_registry_init", "pxm_op_registry", "pxm_op_init",
    // the functor subsystem's start-up, its classes' registration, defaults and lattice
    "pxm_functor_init", "pxm_functor_noise_gradient_init", "pxm_functor_transfer_cubic_init",
    "pxm_functor_curve_linear_init", "pxm_functor_curve_cubicspline_init", "pxm_functor_noise_cell_init",
    "pxm_functor_noise_checker_init", "pxm_functor_noise_distorted_init", "pxm_functor_noise_value_cubicspline_init",
    "pxm_functor_sampler_regular_init", "pxm_functor_evaluate_init", "pxm_functor_class_evalfixed", "pxm_functor_class_evalfloat32",
    "pxm_functor_class_eval", "pxm_functor_setattr_method", "pxm_noise_permutation_build",
    "pxm_noise_values_build", "pxm_noise_lattice_hash_float64",
    "pxm_op_vector_mod_float32", "pxm_op_vector_mod_float64", "pxm_op_vector_fold_float32",
    "pxm_op_vector_fold_float64", "pxm_op_vector_wrap_float32", "pxm_op_vector_wrap_float64",
    "pxm_op_vector_flipmod_float32", "pxm_op_vector_flipmod_float64",
    // the GL layer's own: the window class, its procedure, the probe, the child window, the
    // bitmap copy, the global table and the platform layer's calls
    "pxm_gl_sys_init", "pxm_gl_wndproc", "pxm_gl_find_choose_pixel_format", "pxm_gl_create_window",
    "copyDIBtoMatrix", "pxm_gl_global_proctable", "wglGetProcAddress", "wglCreateContext", "wglMakeCurrent",
    "wglChoosePixelFormatARB", "ChoosePixelFormat", "SwapBuffers", "CreateDIBSection",
};

// The library is opened on the first call and the handle is kept for the rest of the run. A failed
// load is kept as well, as null, so tests that need the handle assert it first. RTLD_NOW resolves
// the functions the library needs while it loads, which makes a missing one fail here and not at
// some later call. RTLD_LOCAL keeps its symbols out of the program's global scope, so a lookup has
// to go through this handle.
void *library() {
    static void *handle = dlopen(PXMLIB_PATH, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

// The defined dynamic symbols of the library, as the dynamic linker sees them.
std::set<std::string> dynamic_symbols() {
    // The set stays empty if the command cannot be started, and also if nm is not installed or
    // prints nothing, because the shell still starts in that case. An empty set makes a test for
    // hidden names succeed without having looked at anything, so callers with such tests must rule
    // it out first.
    std::set<std::string> names;
    // -D reads the dynamic symbol table and not the full one, which would also show hidden
    // functions. --defined-only leaves out the symbols that the library merely imports. The quotes
    // keep a path with spaces together as one word for the shell.
    const std::string command = std::string("nm -D --defined-only '") + PXMLIB_PATH + "'";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        // fgets keeps the line end, which would otherwise become part of the name and make each
        // lookup in the set fail.
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // A line of nm has an address, a type letter and the name. From "0000000000001139 T
        // pxm_half_add" the part after the last space is taken, "pxm_half_add". A line without any
        // space is taken whole.
        const size_t space = text.rfind(' ');
        names.insert(space == std::string::npos ? text : text.substr(space + 1));
    }
    pclose(pipe);
    return names;
}

// The comparison covers as many characters as the prefix has. A name shorter than the prefix does
// not match: "pxm_la" is not counted as starting with "pxm_la_".
bool has_prefix(const std::string &s, const char *p) { return s.compare(0, std::strlen(p), p) == 0; }

// The loader's own message is added on failure. It usually names the missing file or symbol, which
// the null handle alone does not tell.
TEST(PxmExports, LibraryLoads) { ASSERT_NE(library(), nullptr) << dlerror(); }

// The check runs in both directions. First the listed names must be exported, then the exported
// names are searched for ones that should have stayed inside. For the functor functions, the
// geometry caches and the splines the two directions are joined by comparing whole sets.
TEST(PxmExports, InterfaceIsExportedAndInternalsAreNot) {
    // The sizes are fixed as numbers because a name that drops out of a list by accident would
    // simply no longer be checked, and nothing else would fail. Whoever changes one of these lists
    // on purpose has to change its number too.
    ASSERT_EQ(kKernels.size(), 195u);
    ASSERT_EQ(kAltivec.size(), 51u);
    ASSERT_EQ(kColour.size(), 14u);
    ASSERT_EQ(kMatrixCore.size(), 25u);
    ASSERT_EQ(kBoxWrappers.size(), 68u);
    ASSERT_EQ(kHalf.size(), 21u);
    const std::set<std::string> exported = dynamic_symbols();
    // Without this assertion an empty symbol list would satisfy the checks below that a name is
    // not exported.
    ASSERT_FALSE(exported.empty()) << "nm -D gave nothing";
    // The lists are visited by pointer, so no vector is copied. The functor, geometry and spline
    // lists are missing from this loop because their comparison as sets further down already
    // demands each of their names.
    for (const auto *list : {&kKernels, &kAltivec, &kMath, &kColour, &kMatrixCore, &kGl, &kBoxWrappers, &kHalf}) {
        for (const std::string &name : *list) EXPECT_EQ(exported.count(name), 1u) << name << " is not exported";
    }
    // The internal names include calls of the Windows interface such as "wglCreateContext" and
    // "CreateDIBSection". If the library defines functions of these names for its own use they
    // must not be visible, since another module in the process could otherwise be bound to them.
    for (const char *name : kInternal) EXPECT_EQ(exported.count(name), 0u) << name << " is exported";
    for (const std::string &name : exported) {
        // On Linux the compiler starts the encoded name of a C++ function with "_Z". Such a name
        // in the table means that a function was neither declared extern "C" nor hidden. The rule
        // also catches template code from the standard library that would be exported by the way.
        EXPECT_FALSE(has_prefix(name, "_Z")) << name << " is a C++ name";
        EXPECT_FALSE(has_prefix(name, "pxm_glproc_")) << name << " is a binding stub";
        // The texture and framebuffer classes are reached by class name only.
        EXPECT_FALSE(has_prefix(name, "pxm_gl_texture_")) << name << " is exported";
        // The checks by prefix hold for functions that do not exist yet: a new function of these
        // classes fails the test as soon as it is exported, without any list being changed.
        EXPECT_FALSE(has_prefix(name, "pxm_gl_fbo_")) << name << " is exported";
        // Pbuffers, readbacks and the buffer classes too.
        for (const char *inside : {"pxm_gl_pbuffer_", "pxm_gl_readback_", "pxm_gl_pbo_", "pxm_gl_vbo_"})
            EXPECT_FALSE(has_prefix(name, inside)) << name << " is exported";
        // The linear-algebra classes are reached by class name only.
        EXPECT_FALSE(has_prefix(name, "pxm_la_")) << name << " is exported";
    }
    // Of the functor subsystem exactly its 26 functions.
    std::set<std::string> functor;
    // Names of both prefixes go into one set, although the expected list has none that begin with
    // "pxm_noise_". An exported noise function is therefore surplus and breaks the equality below.
    for (const std::string &name : exported)
        if (has_prefix(name, "pxm_functor_") || has_prefix(name, "pxm_noise_")) functor.insert(name);
    // Equality of the sets fails both for a missing name and for one too many, and the test then
    // prints both sets. Turning the list into a set drops duplicates, so the count of 26 is taken
    // from the list itself.
    EXPECT_EQ(functor, std::set<std::string>(kFunctor.begin(), kFunctor.end()));
    ASSERT_EQ(kFunctor.size(), 26u);
    // Of the geometry caches and chunks exactly their 18; the mesh is reached by class name only.
    std::set<std::string> geometry;
    for (const std::string &name : exported) {
        // The two prefixes differ in their underscore, "pxm_gl_cache_" against "pxm_glchunk_", so
        // neither covers the other. A wider "pxm_gl_" would also gather the context and pixel
        // format functions, which belong to another list.
        if (has_prefix(name, "pxm_gl_cache_") || has_prefix(name, "pxm_glchunk_")) geometry.insert(name);
        EXPECT_FALSE(has_prefix(name, "pxm_gl_mesh_")) << name << " is exported";
    }
    EXPECT_EQ(geometry, std::set<std::string>(kGeometry.begin(), kGeometry.end()));
    ASSERT_EQ(kGeometry.size(), 18u);
    // Of the splines exactly their six.
    std::set<std::string> splines;
    for (const std::string &name : exported)
        if (has_prefix(name, "pxm_cubicspline_")) splines.insert(name);
    // The spline list has no size of its own to assert. A name missing from it shows up here as a
    // difference as long as the library still exports that function.
    EXPECT_EQ(splines, std::set<std::string>(kSplines.begin(), kSplines.end()));
    // The expression evaluator and the fractals are reached by class name only, the Java bridge
    // by its natives.
    for (const std::string &name : exported) {
        EXPECT_FALSE(has_prefix(name, "pxm_expr_")) << name << " is exported";
        EXPECT_FALSE(has_prefix(name, "pxm_fractal_")) << name << " is exported";
        EXPECT_FALSE(has_prefix(name, "pxm_java_")) << name << " is exported";
        // This one is searched for anywhere in the name and not just at the start. "JNI_OnLoad"
        // would be caught, while a native method, whose name starts with "Java_" by the rules of
        // the Java Native Interface, passes unless it contains these three capitals itself.
        EXPECT_EQ(name.find("JNI"), std::string::npos) << name << " is exported";
    }
    // The matrix class's own steps stay inside.
    for (const char *name : {"pxm_matrix_rebuild", "pxm_matrix_apply_info", "pxm_matrix_frommatrix_ndim"})
        EXPECT_EQ(exported.count(name), 0u) << name << " is exported";
}

TEST(PxmExports, TheMovieClassKeepsItsFunctionsInside) {
    const std::set<std::string> exported = dynamic_symbols();
    // The prefix checks in this test would hold for an empty list, so the list must have content
    // before they mean anything.
    ASSERT_FALSE(exported.empty());
    // These two must stay visible. Neither begins with one of the prefixes refused below, so
    // hiding the movie and record functions by prefix does not touch them.
    EXPECT_EQ(exported.count("pxm_systhread_exit"), 1u);
    EXPECT_EQ(exported.count("_pxm_qt_optimize"), 1u);
    for (const std::string &name : exported) EXPECT_FALSE(has_prefix(name, "pxm_qt_movie_")) << name << " is exported";
    for (const std::string &name : exported) EXPECT_FALSE(has_prefix(name, "pxm_qt_record_")) << name << " is exported";
}

// Every name declared with PXM_API in the exported headers.
std::set<std::string> declared_names() {
    std::set<std::string> names;
    // The word directly before the first opening bracket after PXM_API is taken as the function's
    // name. From "PXM_API void *foo(long n);" it takes "foo". The part between may contain neither
    // a semicolon nor a bracket, which keeps a match inside one declaration, but it may contain
    // line breaks, so a return type on its own line does no harm.
    std::regex function(R"(PXM_API[^;(]*?\b([A-Za-z_][A-Za-z0-9_]*)\s*\()");
    // Variables have no bracket to stop at, so this pattern needs the word extern and takes the
    // last word before the semicolon: "PXM_API extern long bar;" gives "bar". The two patterns do
    // not overlap on such a line, since the first one cannot pass the semicolon.
    std::regex data(R"(PXM_API\s+extern[^;(]*?\b([A-Za-z_][A-Za-z0-9_]*)\s*;)");
    // The folder's own entries are visited, not those of its subfolders. A header placed in a
    // subfolder is not searched.
    for (const auto &entry : std::filesystem::directory_iterator(PXM_INCLUDE_DIR)) {
        if (entry.path().extension() != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // The whole text is held in a named string because the iterators below point into it; a
        // temporary would be gone before the first match is read. The text is searched as it
        // stands, without a preprocessor, so a declaration inside a disabled section counts as
        // well.
        const std::string body = text.str();
        // Where PXM_API is followed by __attribute__ and its brackets, the first pattern takes
        // that word for a function name, and it is left out of the result. Names declared in more
        // than one header are merged by the set.
        for (const std::regex &re : {function, data})
            for (auto it = std::sregex_iterator(body.begin(), body.end(), re); it != std::sregex_iterator(); ++it)
                if ((*it)[1] != "__attribute__") names.insert((*it)[1]);
    }
    return names;
}

TEST(PxmExports, EveryDeclaredNameIsExported) {
    const std::set<std::string> names = declared_names();
    // The lower bound guards the search itself. If the macro were renamed or the folder were the
    // wrong one, few or no names would be found and the loop below would pass without testing
    // much.
    EXPECT_GT(names.size(), 300u);
    const std::set<std::string> exported = dynamic_symbols();
    // A function that a header promises but no source file defines is found here, as is one that
    // is defined but hidden. A program built against the header would fail to link with either.
    for (const std::string &name : names) EXPECT_EQ(exported.count(name), 1u) << name << " is not exported";
    // One known variable and one known function stand for the two patterns. Should one pattern
    // stop matching, the total might still exceed the bound above, but its sample would be
    // missing.
    EXPECT_EQ(names.count("_pxm_sym_insertindex"), 1u);
    EXPECT_EQ(names.count("pxm_linklist_insertnodeindex"), 1u);
}

TEST(PxmExports, InternalKernelsAreHidden) {
    // Without a handle the lookups below would not be searching this library, so the test stops
    // here if the load failed.
    ASSERT_NE(library(), nullptr);
    // This asks the loader where the test above reads the table with nm. A lookup through a handle
    // also searches the libraries that the opened one depends on, so an internal name must not
    // turn up in any of those either.
    for (const char *name : kInternal) EXPECT_EQ(dlsym(library(), name), nullptr) << name;
}

TEST(PxmExports, EveryKernelResolves) {
    ASSERT_NE(library(), nullptr);
    // The lists of functions with a fixed purpose in calculation are resolved as a plug-in would
    // do it at run time, by name through the handle. A null result is a sure sign of a missing
    // name here, because a function that exists has an address.
    for (const auto *list : {&kKernels, &kAltivec, &kMath, &kColour}) {
        for (const std::string &name : *list) EXPECT_NE(dlsym(library(), name.c_str()), nullptr) << name;
    }
}

// The entries must exist for programs that look them up or link to them, and must do nothing when
// called. The test therefore calls each one with real buffers, with the output laid over an input,
// and with null arguments, and then compares the memory with copies taken beforehand.
TEST(PxmExports, AltivecEntriesLeaveMemoryUnchanged) {
    ASSERT_NE(library(), nullptr);
    unsigned char a[64], b[64], o[64];
    // The three patterns cover separate ranges: a holds 0 to 63, b holds 200 down to 137, and o
    // holds 0x5A, which is 90. No byte of one buffer equals a byte of another, so even a plain
    // copy from one to the other changes each byte it writes and cannot go unnoticed.
    for (int i = 0; i < 64; ++i) {
        a[i] = static_cast<unsigned char>(i);
        b[i] = static_cast<unsigned char>(200 - i);
        o[i] = 0x5A;
    }
    unsigned char a0[64], b0[64], o0[64];
    std::memcpy(a0, a, 64);
    std::memcpy(b0, b, 64);
    std::memcpy(o0, o, 64);
    // An argument is a data pointer and a stride, here 1, which means that neighbouring cells
    // follow each other directly. These descriptors are shared by the calls to all entries, so an
    // entry that moved a pointer would disturb the ones after it.
    t_pxm_vector_arg ra{a, 1}, rb{b, 1}, ro{o, 1};
    for (const std::string &name : kAltivec) {
        auto *fn = reinterpret_cast<t_pxm_op_vector_fn>(dlsym(library(), name.c_str()));
        // Calling through a null pointer would end the whole test program, so a missing entry
        // stops the test at this point and gives its name.
        ASSERT_NE(fn, nullptr) << name;
        fn(8, nullptr, &ra, &rb, &ro);
        fn(8, nullptr, &ra, &rb, &ra);  // even "in place"
        fn(1000, nullptr, nullptr, nullptr, nullptr);  // arguments are not looked at
        // The comparison stands inside the loop so that the message names the entry that wrote.
        // The buffers are not restored afterwards: once one entry has changed them the later ones
        // are reported too, and the first name reported is the one to look at.
        EXPECT_TRUE(std::memcmp(a, a0, 64) == 0 && std::memcmp(b, b0, 64) == 0 && std::memcmp(o, o0, 64) == 0)
            << name << " changed memory";
        // The descriptors are checked apart from the data, because an entry could leave the bytes
        // alone and still advance a pointer or alter a stride.
        EXPECT_TRUE(ra.data == a && ra.stride == 1 && ro.data == o && ro.stride == 1) << name;
    }
}

// The XML document model: its functions and the parser's element callbacks; the other
// callbacks and the search behind "getelementsbytagname" stay inside.
TEST(PxmExports, TheXmlModelExportsItsFunctions) {
    const std::set<std::string> exported = dynamic_symbols();
    size_t xml = 0;
    for (const std::string &name : exported) xml += has_prefix(name, "pxm_xml_") ? 1 : 0;
    // The number covers every exported name with the prefix, so a new function of the model
    // changes it even if nobody lists the name. An empty symbol list fails here too, which is why
    // no separate check for one is needed.
    EXPECT_EQ(xml, 87u);
    // The total alone would still be right if one function were hidden and another exposed. These
    // names pin both sides of the boundary: the two element callbacks of the parser are exported,
    // while its callbacks for character data and default text are not.
    for (const char *name : {"pxm_xml_document_xmlparse_element_start", "pxm_xml_document_xmlparse_element_end",
                             "pxm_xml_escape", "pxm_xml_document_setencoding", "pxm_xml_init"})
        EXPECT_EQ(exported.count(name), 1u) << name;
    for (const char *name : {"pxm_xml_document_xmlparse_characterdata", "pxm_xml_document_xmlparse_default",
                             "pxm_xml_node_collectbytagname"})
        EXPECT_EQ(exported.count(name), 0u) << name << " is exported";
}

}  // namespace
