/* Codec tables: codec, quality and sound-format names as the patchers give them, to and from
 * the movie framework's codes, and the sorted lists of the video codecs, sound compressors and
 * graphics exporters installed (attribute getters: they fill *ac and *av when both are given and
 * *ac is 0 or *av null). The names are interned as the data symbols below, whatever the
 * framework; the tables are built when the movie framework starts. */
#ifndef PXM_QT_CODEC_H
#define PXM_QT_CODEC_H

#include <stdint.h>

#include "pxm_export.h"
#include "pxm_object.h"
#include "rux_types.h"

PXM_BEGIN_DECLS

/* The codec type of a codec name (installed codecs first, then the fixed table), 0 when
 * unknown; the _valid form also 0 when no compressor of the type can be used. */
PXM_API uint32_t pxm_qt_codec_sym2type(t_symbol *s);
PXM_API uint32_t pxm_qt_codec_sym2type_valid(t_symbol *s);
/* The name of a codec type (installed codecs first, then the fixed table), else the empty
 * symbol; the _valid form only of installed, usable codecs. */
PXM_API t_symbol *pxm_qt_codec_type2sym(uint32_t type);
PXM_API t_symbol *pxm_qt_codec_type2sym_valid(uint32_t type);
/* Qualities: "min" 0, "low" 256, "normal" 512, "high" 768, "max" 1023, "lossless" 1024; any
 * other name gives 1023, any other number "max". */
PXM_API int32_t pxm_qt_codec_sym2qual(t_symbol *s);
PXM_API t_symbol *pxm_qt_codec_qual2sym(int32_t quality);
/* Sound formats: 'NONE' and the empty symbol for what the table lacks. */
PXM_API uint32_t pxm_qt_codec_sym2acodec(t_symbol *s);
PXM_API t_symbol *pxm_qt_codec_acodec2sym(uint32_t format);
PXM_API t_pxm_result pxm_qt_codec_getcodeclist_video(void *x, void *attr, long *ac, t_atom **av);
PXM_API t_pxm_result pxm_qt_codec_getcodeclist_audio(void *x, void *attr, long *ac, t_atom **av);
PXM_API t_pxm_result pxm_qt_codec_getcodeclist_gfx(void *x, void *attr, long *ac, t_atom **av);

/* Video codecs and qualities (_pxm_sym_codec_<name>) and sound formats (_pxm_sym_codec_a_<name>);
 * a sound format with the name of a video codec is the same symbol. */
PXM_API extern t_symbol *_pxm_sym_codec_raw;
PXM_API extern t_symbol *_pxm_sym_codec_cinepak;
PXM_API extern t_symbol *_pxm_sym_codec_graphics;
PXM_API extern t_symbol *_pxm_sym_codec_animation;
PXM_API extern t_symbol *_pxm_sym_codec_video;
PXM_API extern t_symbol *_pxm_sym_codec_componentvideo;
PXM_API extern t_symbol *_pxm_sym_codec_jpeg;
PXM_API extern t_symbol *_pxm_sym_codec_mjpega;
PXM_API extern t_symbol *_pxm_sym_codec_mjpegb;
PXM_API extern t_symbol *_pxm_sym_codec_sgi;
PXM_API extern t_symbol *_pxm_sym_codec_planarrgb;
PXM_API extern t_symbol *_pxm_sym_codec_macpaint;
PXM_API extern t_symbol *_pxm_sym_codec_gif;
PXM_API extern t_symbol *_pxm_sym_codec_photocd;
PXM_API extern t_symbol *_pxm_sym_codec_qdgx;
PXM_API extern t_symbol *_pxm_sym_codec_avrjpeg;
PXM_API extern t_symbol *_pxm_sym_codec_opendmljpeg;
PXM_API extern t_symbol *_pxm_sym_codec_bmp;
PXM_API extern t_symbol *_pxm_sym_codec_winraw;
PXM_API extern t_symbol *_pxm_sym_codec_vector;
PXM_API extern t_symbol *_pxm_sym_codec_qd;
PXM_API extern t_symbol *_pxm_sym_codec_h261;
PXM_API extern t_symbol *_pxm_sym_codec_h263;
PXM_API extern t_symbol *_pxm_sym_codec_dvntsc;
PXM_API extern t_symbol *_pxm_sym_codec_dvpal;
PXM_API extern t_symbol *_pxm_sym_codec_dvprontsc;
PXM_API extern t_symbol *_pxm_sym_codec_dvpropal;
PXM_API extern t_symbol *_pxm_sym_codec_flc;
PXM_API extern t_symbol *_pxm_sym_codec_targa;
PXM_API extern t_symbol *_pxm_sym_codec_png;
PXM_API extern t_symbol *_pxm_sym_codec_tiff;
PXM_API extern t_symbol *_pxm_sym_codec_componentvideosigned;
PXM_API extern t_symbol *_pxm_sym_codec_componentvideounsigned;
PXM_API extern t_symbol *_pxm_sym_codec_cmyk;
PXM_API extern t_symbol *_pxm_sym_codec_microsoft;
PXM_API extern t_symbol *_pxm_sym_codec_sorenson;
PXM_API extern t_symbol *_pxm_sym_codec_sorenson3;
PXM_API extern t_symbol *_pxm_sym_codec_indeo4;
PXM_API extern t_symbol *_pxm_sym_codec_argb64;
PXM_API extern t_symbol *_pxm_sym_codec_rgb48;
PXM_API extern t_symbol *_pxm_sym_codec_alphagrey32;
PXM_API extern t_symbol *_pxm_sym_codec_grey16;
PXM_API extern t_symbol *_pxm_sym_codec_mpegyuv420;
PXM_API extern t_symbol *_pxm_sym_codec_yuv420;
PXM_API extern t_symbol *_pxm_sym_codec_sorensonyuv9;
PXM_API extern t_symbol *_pxm_sym_codec_mpeg4;
PXM_API extern t_symbol *_pxm_sym_codec_dvcntsc;
PXM_API extern t_symbol *_pxm_sym_codec_dvcpal;
PXM_API extern t_symbol *_pxm_sym_codec_dvcprontsc;
PXM_API extern t_symbol *_pxm_sym_codec_dvcpropal;
PXM_API extern t_symbol *_pxm_sym_codec_yuv422;
PXM_API extern t_symbol *_pxm_sym_codec_v308;
PXM_API extern t_symbol *_pxm_sym_codec_v408;
PXM_API extern t_symbol *_pxm_sym_codec_v216;
PXM_API extern t_symbol *_pxm_sym_codec_v210;
PXM_API extern t_symbol *_pxm_sym_codec_v410;
PXM_API extern t_symbol *_pxm_sym_codec_r408;
PXM_API extern t_symbol *_pxm_sym_codec_jpeg2000;
PXM_API extern t_symbol *_pxm_sym_codec_pixlet;
PXM_API extern t_symbol *_pxm_sym_codec_h264;
PXM_API extern t_symbol *_pxm_sym_codec_lossless;
PXM_API extern t_symbol *_pxm_sym_codec_max;
PXM_API extern t_symbol *_pxm_sym_codec_min;
PXM_API extern t_symbol *_pxm_sym_codec_low;
PXM_API extern t_symbol *_pxm_sym_codec_normal;
PXM_API extern t_symbol *_pxm_sym_codec_high;
PXM_API extern t_symbol *_pxm_sym_codec_a_none;
PXM_API extern t_symbol *_pxm_sym_codec_a_raw;
PXM_API extern t_symbol *_pxm_sym_codec_a_big16;
PXM_API extern t_symbol *_pxm_sym_codec_a_little16;
PXM_API extern t_symbol *_pxm_sym_codec_a_float32;
PXM_API extern t_symbol *_pxm_sym_codec_a_float64;
PXM_API extern t_symbol *_pxm_sym_codec_a_24bit;
PXM_API extern t_symbol *_pxm_sym_codec_a_32bit;
PXM_API extern t_symbol *_pxm_sym_codec_a_little32;
PXM_API extern t_symbol *_pxm_sym_codec_a_mace3;
PXM_API extern t_symbol *_pxm_sym_codec_a_mace6;
PXM_API extern t_symbol *_pxm_sym_codec_a_cdxa4;
PXM_API extern t_symbol *_pxm_sym_codec_a_cdxa2;
PXM_API extern t_symbol *_pxm_sym_codec_a_ima;
PXM_API extern t_symbol *_pxm_sym_codec_a_ulaw;
PXM_API extern t_symbol *_pxm_sym_codec_a_alaw;
PXM_API extern t_symbol *_pxm_sym_codec_a_adpcm;
PXM_API extern t_symbol *_pxm_sym_codec_a_dviima;
PXM_API extern t_symbol *_pxm_sym_codec_a_dvaudio;
PXM_API extern t_symbol *_pxm_sym_codec_a_qdesign;
PXM_API extern t_symbol *_pxm_sym_codec_a_qdesign2;
PXM_API extern t_symbol *_pxm_sym_codec_a_qualcomm;
PXM_API extern t_symbol *_pxm_sym_codec_a_mp3;
PXM_API extern t_symbol *_pxm_sym_codec_a_vdva;
PXM_API extern t_symbol *_pxm_sym_codec_a_mpeg4;

PXM_END_DECLS

#endif
