/* Writes a mono Ogg Vorbis sine: tones OUT FREQ SECONDS */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <vorbis/vorbisenc.h>
/* Encodes block by block: samples go into the analysis buffer, finished packets into the Ogg
   stream, completed pages to the file. Returns 2 for a wrong argument count and 1 when the encoder
   refuses the settings. */
int main(int argc, char** argv) {
  if (argc != 4) return 2;
  FILE* out = fopen(argv[1], "wb");
  double freq = atof(argv[2]), seconds = atof(argv[3]);
  const int rate = 44100;
  vorbis_info vi; vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, rate, 0.4f)) return 1;
  vorbis_comment vc; vorbis_comment_init(&vc);
  vorbis_dsp_state vd; vorbis_analysis_init(&vd, &vi);
  vorbis_block vb; vorbis_block_init(&vd, &vb);
  ogg_stream_state os; ogg_stream_init(&os, 1);
  ogg_packet h, c, b; vorbis_analysis_headerout(&vd, &vc, &h, &c, &b);
  ogg_stream_packetin(&os, &h); ogg_stream_packetin(&os, &c); ogg_stream_packetin(&os, &b);
  ogg_page og;
  /* Flushing puts the three headers on pages of their own, so audio starts on a fresh page as
     Vorbis requires. */
  while (ogg_stream_flush(&os, &og)) { fwrite(og.header, 1, og.header_len, out); fwrite(og.body, 1, og.body_len, out); }
  long total = (long)(seconds * rate), written = 0; int eos = 0;
  while (!eos) {
    if (written < total) {
      /* Half a second is 22050 samples: 21 blocks of 1024, then one of 546. */
      long n = total - written < 1024 ? total - written : 1024;
      float** buf = vorbis_analysis_buffer(&vd, (int)n);
      /* The phase counts from the start of the tone, so blocks join without a jump. */
      for (long i = 0; i < n; i++) buf[0][i] = (float)(0.4 * sin(2 * M_PI * freq * (written + i) / rate));
      /* Zero samples mark the end of input; the loop ends once the last page is written. */
      vorbis_analysis_wrote(&vd, (int)n); written += n;
    } else vorbis_analysis_wrote(&vd, 0);
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, NULL); vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          fwrite(og.header, 1, og.header_len, out); fwrite(og.body, 1, og.body_len, out);
          if (ogg_page_eos(&og)) eos = 1;
        }
      }
    }
  }
  ogg_stream_clear(&os); vorbis_block_clear(&vb); vorbis_dsp_clear(&vd); vorbis_comment_clear(&vc); vorbis_info_clear(&vi);
  fclose(out); return 0;
}
