// Natives of com.orvo.indoormap.OffscreenSurface: the desktop stand-in for the GL
// surface a phone's view system would give the app.
#include <jni.h>

#include <stdint.h>
#include <stdlib.h>

#include "imglhost.h"

namespace {

// The handle is the context pointer itself, carried in a jlong. Going through intptr_t fits it to
// the pointer width of the platform, and a handle of 0 becomes a null context.
imgl_context* fromHandle(jlong handle) {
  return reinterpret_cast<imgl_context*>(static_cast<intptr_t>(handle));
}

}  // namespace

extern "C" {

// Returns 0 when imgl_create() fails. Otherwise the Java side holds the context until it passes
// the handle to nativeDestroy, after which the handle must not be used again.
JNIEXPORT jlong JNICALL Java_com_orvo_indoormap_OffscreenSurface_nativeCreate(JNIEnv*, jclass,
                                                                              jint width,
                                                                              jint height) {
  return static_cast<jlong>(reinterpret_cast<intptr_t>(imgl_create(width, height)));
}

JNIEXPORT jboolean JNICALL
Java_com_orvo_indoormap_OffscreenSurface_nativeMakeCurrent(JNIEnv*, jclass, jlong handle) {
  // The C interface reports success as 0, the reverse of a Java boolean, so the result is compared
  // and not cast.
  return imgl_make_current(fromHandle(handle)) == 0 ? JNI_TRUE : JNI_FALSE;
}

// Pixels as ARGB ints, top row first, the form Java images use.
JNIEXPORT jintArray JNICALL Java_com_orvo_indoormap_OffscreenSurface_nativeReadArgb(JNIEnv* env,
                                                                                    jclass,
                                                                                    jlong handle) {
  imgl_context* context = fromHandle(handle);
  if (context == nullptr) return nullptr;
  // Widened before the multiplication so that the product is computed as a long.
  long count = static_cast<long>(imgl_width(context)) * imgl_height(context);
  unsigned char* rgba = static_cast<unsigned char*>(malloc(static_cast<size_t>(count) * 4));
  if (rgba == nullptr) return nullptr;
  jintArray result = nullptr;
  // The Java array is allocated only after the read has succeeded; a failed read returns null.
  if (imgl_read_pixels(context, rgba, count * 4) == 0) {
    result = env->NewIntArray(static_cast<jsize>(count));
    if (result != nullptr) {
      jint* argb = env->GetIntArrayElements(result, nullptr);
      for (long i = 0; i < count; i++) {
        const unsigned char* p = rgba + i * 4;
        // R, G, B, A bytes 11 22 33 FF (hex) become FF112233. The shifts are done unsigned because
        // an alpha of 128 or more reaches the sign bit of a jint.
        argb[i] = static_cast<jint>((uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) |
                                    (uint32_t(p[1]) << 8) | uint32_t(p[2]));
      }
      // Mode 0 copies the elements back if the VM handed out a copy, and then frees that copy.
      env->ReleaseIntArrayElements(result, argb, 0);
    }
  }
  free(rgba);
  return result;
}

JNIEXPORT jboolean JNICALL Java_com_orvo_indoormap_OffscreenSurface_nativeWritePng(JNIEnv* env,
                                                                                   jclass,
                                                                                   jlong handle,
                                                                                   jstring path) {
  if (path == nullptr) return JNI_FALSE;
  const char* text = env->GetStringUTFChars(path, nullptr);
  if (text == nullptr) return JNI_FALSE;
  // The result is kept in a variable so that the path characters can be released on success and
  // failure alike.
  int rc = imgl_write_png(fromHandle(handle), text);
  env->ReleaseStringUTFChars(path, text);
  return rc == 0 ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_orvo_indoormap_OffscreenSurface_nativeDestroy(JNIEnv*, jclass,
                                                                              jlong handle) {
  imgl_destroy(fromHandle(handle));
}

JNIEXPORT jstring JNICALL Java_com_orvo_indoormap_OffscreenSurface_nativeLastError(JNIEnv* env,
                                                                                   jclass) {
  // The reason is kept per thread, so Java must ask on the thread where the call failed.
  return env->NewStringUTF(imgl_last_error());
}

}  // extern "C"
