package com.orvo.host;

import com.orvo.indoormap.OffscreenSurface;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import org.junit.jupiter.api.Test;

class HeadlessGLTest {
  @Test
  void freshContextReadsBackItsSize() {
    try (OffscreenSurface gl = new OffscreenSurface(64, 32)) {
      int[] pixels = gl.readArgb();
      assertEquals(64 * 32, pixels.length);
    }
  }

  @Test
  void writesPngFiles() throws Exception {
    File out = File.createTempFile("headless", ".png");
    out.deleteOnExit();
    try (OffscreenSurface gl = new OffscreenSurface(16, 16)) {
      gl.writePng(out.getPath());
    }
    assertTrue(out.length() > 0);
  }
}
