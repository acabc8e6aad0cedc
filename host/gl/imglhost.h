/* C interface of the headless GL harness, for callers that are not C++ (the
 * JNI helper of the desktop Java host, small C tools). Every function returns
 * 0 on success and -1 on failure unless stated; imgl_last_error() then says
 * why. A context is used on one thread at a time. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct imgl_context imgl_context;

/* Creates an OpenGL ES 2 context with a width x height offscreen framebuffer
 * and makes it current on the calling thread. Null on failure. */
imgl_context* imgl_create(int width, int height);
/* Makes the context and its framebuffer current on the calling thread. */
int imgl_make_current(imgl_context* context);
int imgl_width(const imgl_context* context);
int imgl_height(const imgl_context* context);
/* Copies the framebuffer as RGBA bytes, top row first, into `rgba`, which has
 * room for `size` bytes (at least width * height * 4). */
int imgl_read_pixels(imgl_context* context, unsigned char* rgba, long size);
/* Writes the framebuffer as an RGBA PNG file. */
int imgl_write_png(imgl_context* context, const char* path);
/* Releases the context; null is accepted. */
void imgl_destroy(imgl_context* context);
/* Reason of the last failure on the calling thread ("" when none). */
const char* imgl_last_error(void);

#ifdef __cplusplus
}
#endif
