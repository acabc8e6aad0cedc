package com.orvo.host;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.io.File;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Enumeration;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * An app that ships the engine's host class but none of the optional classes (the route
 * planner, the cache status, the frame statistics, the version, the scrambling key, the style
 * status) loads as before.
 */
class PlannerlessLoadTest {
  @TempDir Path classes;

  // The host jar's classes, the optional ones left out.
  private void copyHostClassesWithoutThePlanner() throws Exception {
    Path jar = Path.of(IMJniWrapper.class.getProtectionDomain().getCodeSource().getLocation().toURI());
    try (JarFile file = new JarFile(jar.toFile())) {
      Enumeration<JarEntry> entries = file.entries();
      while (entries.hasMoreElements()) {
        JarEntry e = entries.nextElement();
        if (e.isDirectory() || !e.getName().endsWith(".class")) continue;
        if (e.getName().startsWith("com/orvo/api/im/mapcore/")
            && !e.getName().startsWith("com/orvo/api/im/mapcore/IMJniWrapper")) {
          continue;
        }
        // The SDK's facade is no host class of the engine's either.
        if (e.getName().startsWith("com/orvo/indoormap/")) continue;
        Path target = classes.resolve(e.getName());
        Files.createDirectories(target.getParent());
        try (InputStream in = file.getInputStream(e)) {
          Files.copy(in, target);
        }
      }
    }
  }

  @Test
  void theLibraryLoadsAndRegistersTheEngineNativesWithoutThePlannerClass() throws Exception {
    copyHostClassesWithoutThePlanner();
    String library =
        Path.of(System.getProperty("java.library.path").split(File.pathSeparator)[0],
            "libindoormap.so").toString();
    String java = Path.of(System.getProperty("java.home"), "bin", "java").toString();
    String classPath = classes + File.pathSeparator + BareLoadTest.testJar();
    Process p = new ProcessBuilder(java, "-Xcheck:jni", "-cp", classPath,
        "com.orvo.host.PlannerlessLoadProbe", library).redirectErrorStream(true).start();
    String output = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertEquals(0, p.waitFor(), output);
    assertTrue(output.contains("loaded, jniClearRouteData=0"), output);
    // The failed class lookup left no exception pending behind it.
    assertFalse(output.contains("WARNING in native method"), output);
    assertFalse(output.contains("FATAL ERROR"), output);
  }
}
